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
export { withTimeout } from './withTimeout'
export {
  command,
  deauthorizeDevice,
  onPush,
  phoneCommand,
  plainCommand,
  sendMessage,
  textErrorCommand,
  type Reply,
} from './requests'
export {
  PhoneAuthError,
  RefusalError,
  ServerRejectedError,
  TIMEOUT,
  isTimeout,
  refusalFromReply,
  type RefusalInfo,
} from './errors'
export { refusalText, DOCUMENT_REFUSAL_CODES, STAGE_NAMES, type RefusalContext } from './refusalText'
export { resolveErrorMessage, type ConnectionState } from './serviceSocket'
export {
  getDocumentList,
  DocumentListError,
  type DocumentListAnswer,
  type DocumentListRequest,
} from './documentList'
export { fetchDocumentProducts, ContentsError, type ContentsRequest } from './documentContents'
export { completeDocument, type CompletionAnswer, type CompletionRequest } from './completeDocument'
export type { ServiceMessage } from './envelope'
export { answerLocally, emitLocalPush, type LocalAnswerer } from './localAnswers'
export { answersLocally } from './localAnswering'
