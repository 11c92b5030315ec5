// The realtime client's public face: everything other modules may use.
export { configureRealtime, type RealtimeHooks, type LogoutTarget, type RefreshedTokens } from './hooks'
export {
  connectSocket,
  disconnectSocket,
  getServiceSocket,
  reconnectAfterLogout,
  renewAnonymousSession,
  setAnonJwt,
  socketLogin,
  startAnonymousSession,
  stopAnonRetry,
} from './connection'
export { useSocketStore } from './socketStore'
export { LONGEST_PAUSE_MS } from './reconnectRhythm'
export { withTimeout } from './withTimeout'
export { pagedExchange, serialChain } from './pagedExchange'
export { command, deauthorizeDevice, onPush, sendMessage, type Reply } from './requests'
export {
  RefusalError,
  ServerRejectedError,
  TIMEOUT,
  WRONG_ANSWER,
  isTimeout,
  refusalFromReply,
  refusalReply,
  type RefusalInfo,
} from './errors'
export { refusalText, DOCUMENT_REFUSAL_CODES, STAGE_NAMES, type RefusalContext } from './refusalText'
export { errorTextOf, type ErrorTexts } from './errorTextOf'
export { resolveErrorMessage, type ConnectionState } from './serviceSocket'
export type { ServiceMessage } from './envelope'
export { answerLocally, emitLocalPush, type LocalAnswerer } from './localAnswers'
export { answersLocally } from './localAnswering'
export { isDemoMode, markDemoMode } from './demoMode'
export { REPLY_TOO_LARGE, REPLY_TOO_LARGE_TEXT, frameCharsOf } from './boundedParser'
