// Identification after every connect: who the service takes this computer
// for, and what to do when it does not answer or refuses the session.
import { ref } from 'vue'
import { command, connectSocket, disconnectSocket, socketLogin, useSocketStore } from '../realtime'
import { applyCapabilities, getFeatures } from './capabilities'
import { collaborators } from './collaborators'
import { renewLoginIfNeeded } from './renewal'
import { currentDeviceToken, findRefreshToken, storeRefreshedTokens } from './tokens'
import { messageOf } from '../words/messageOf'

export const RECHECK_SECONDS = 3
const MAX_RECHECKED_REFUSALS = 2

export const BANNER_REFUSED =
  'Сервер не признает это устройство. Активируйте его заново — по PIN-коду или QR-коду'
export const BANNER_STALE = 'Сервер не отвечает этому устройству — похоже, вход устарел. Войдите заново'

/** The session banner's text; null hides it. */
export const sessionBannerText = ref<string | null>(null)

export type SessionCheckAction = 'wait' | 'idle' | 'ok' | 'recheck' | 'refresh' | 'reauth'

export interface SessionCheckInput {
  connected: boolean
  anonymous: boolean
  identified: boolean
  refusal: boolean
  refusalCount: number
  hasRefreshToken: boolean
  refreshFailed: boolean
}

export function sessionCheckPlan(input: SessionCheckInput): SessionCheckAction {
  if (!input.connected) return 'wait'
  if (input.anonymous) return 'idle'
  if (input.identified) return 'ok'
  if (input.refusal && input.refusalCount < MAX_RECHECKED_REFUSALS) return 'recheck'
  if (input.hasRefreshToken && !input.refreshFailed) return 'refresh'
  return 'reauth'
}

/** The service's words for a session it does not know. */
export function isSessionRefusal(text: string): boolean {
  return /\bsession\s+not\s+(?:found|authorized)\b/i.test(text)
}

let generation = 0
let refusalCount = 0
let refreshTried = false
let recheckTimer: ReturnType<typeof setTimeout> | null = null

function cancelRecheck(): void {
  if (recheckTimer !== null) clearTimeout(recheckTimer)
  recheckTimer = null
}

/** A new run after a connect: older runs stop, the count of refusals starts again. */
export function startIdentification(): number {
  generation += 1
  refusalCount = 0
  cancelRecheck()
  const run = generation
  void identifyDevice(run)
  return run
}

export function currentIdentificationGeneration(): number {
  return generation
}

/** Stops the recheck timer; when the frame goes away. */
export function stopIdentification(): void {
  generation += 1
  cancelRecheck()
}

export async function identifyDevice(run: number): Promise<void> {
  if (run !== generation) return
  if (socketLogin() === 'anon') {
    sessionBannerText.value = null
    return
  }
  let answer: Record<string, unknown>
  try {
    answer = await command('deviceWhoAmI')
  } catch (e) {
    if (run !== generation) return
    await onFailure(run, e)
    return
  }
  if (run !== generation) return
  sessionBannerText.value = null
  refreshTried = false
  refusalCount = 0
  applyCapabilities(answer)
  void renewLoginIfNeeded()
  collaborators.prepareAssortment({ allowed: getFeatures().assortmentSearch === true, scope: answer.uid })
}

async function decide(refusal: boolean): Promise<{ action: SessionCheckAction; token: string | null }> {
  const token = await currentDeviceToken()
  const hasRefreshToken = (await findRefreshToken(token)) !== null
  const action = sessionCheckPlan({
    connected: useSocketStore().isConnected,
    anonymous: socketLogin() === 'anon',
    identified: false,
    refusal,
    refusalCount,
    hasRefreshToken,
    refreshFailed: refreshTried,
  })
  return { action, token }
}

function showBanner(refusal: boolean): void {
  sessionBannerText.value = refusal ? BANNER_REFUSED : BANNER_STALE
}

async function onFailure(run: number, e: unknown): Promise<void> {
  console.warn('[вход] сервер не ответил, кто мы:', e)
  const refusal = isSessionRefusal(messageOf(e))
  if (refusal) refusalCount += 1
  const { action, token } = await decide(refusal)
  if (run !== generation) return
  switch (action) {
    case 'idle':
      sessionBannerText.value = null
      return
    case 'recheck':
      console.log(`[вход] переспросим через ${RECHECK_SECONDS} с`)
      cancelRecheck()
      recheckTimer = setTimeout(() => {
        recheckTimer = null
        void identifyDevice(run)
      }, RECHECK_SECONDS * 1000)
      return
    case 'refresh':
      await refresh(run, token, refusal)
      return
    case 'reauth':
      showBanner(refusal)
      return
    default:
      return
  }
}

async function refresh(run: number, oldToken: string | null, refusal: boolean): Promise<void> {
  refreshTried = true
  console.log('[вход] пробуем обновить вход молча')
  try {
    const answer = await command('refreshDeviceJwt')
    if (typeof answer.token !== 'string' || answer.token === '') throw new Error('no token')
    const refreshToken = typeof answer.refreshToken === 'string' ? answer.refreshToken : undefined
    await storeRefreshedTokens(oldToken, { token: answer.token, refreshToken })
    if (run !== generation) return
    // The next connection presents the new token and starts a new run.
    disconnectSocket()
    connectSocket()
  } catch (e) {
    console.warn('[вход] обновить не удалось:', e)
    if (run !== generation) return
    const { action } = await decide(refusal)
    if (run !== generation) return
    if (action === 'reauth') showBanner(refusal)
  }
}

/** Back to the state of a fresh page; for tests. */
export function resetIdentification(): void {
  stopIdentification()
  refusalCount = 0
  refreshTried = false
  sessionBannerText.value = null
}
