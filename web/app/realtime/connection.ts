// The page's one connection object: which credential it presents, when it is
// created, wired, replaced and torn down.
import { handleConnectError, type HandshakeActions } from './handshake'
import { hooks, type LogoutTarget } from './hooks'
import { registerLayerPushes } from './layerPushes'
import { reconnectRhythm } from './reconnectRhythm'
import { ServiceSocket } from './serviceSocket'
import { useSocketStore } from './socketStore'

/**
 * How long a connection must stay up before the next failure counts as a
 * first one again. Time rather than an answered request: an anonymous page
 * asks nothing of its own, and a service that answers one request and then
 * ends the connection must not set the pace back to a second.
 */
export const STEADY_CONNECTION_MS = 30_000

let current: ServiceSocket | null = null
let anonJwt = ''
let anonIsAccount = false
let anonRetryTimer: ReturnType<typeof setTimeout> | null = null
let anonRun = 0
// One rhythm for the page, across connection objects: a refused token
// replaces the object, and the next one must not start from the first pause.
const rhythm = reconnectRhythm()
let steadyTimer: ReturnType<typeof setTimeout> | null = null

const handshakeActions: HandshakeActions = {
  replaceConnection: () => {
    dropServiceSocket()
    connectSocket()
  },
  renewAnonymousSession: renewRefusedAnonymousSession,
  reconnectAfterLogout,
}

/** The pause before the next try after a failure, counted in the mirror for the banner. */
function nextPause(): number {
  const pause = rhythm.next()
  useSocketStore().setFailedTries(rhythm.attempts)
  return pause
}

function watchSteady(connected: boolean): void {
  if (!connected) {
    stopSteadyWatch()
    return
  }
  steadyTimer ??= setTimeout(() => {
    steadyTimer = null
    rhythm.reset()
    useSocketStore().setFailedTries(0)
  }, STEADY_CONNECTION_MS)
}

function stopSteadyWatch(): void {
  if (steadyTimer !== null) clearTimeout(steadyTimer)
  steadyTimer = null
}

/** Token for the next connection object when the sign-in store holds no device token. */
export function setAnonJwt(token: string, isAccount = false): void {
  anonJwt = token
  anonIsAccount = isAccount
}

export function socketLogin(): 'device' | 'account' | 'anon' {
  if (hooks.authDeviceToken()) return 'device'
  return anonIsAccount ? 'account' : 'anon'
}

function connectionToken(): string {
  return hooks.authDeviceToken() || anonJwt || ''
}

/** The current object, or none; never creates one. */
export function peekServiceSocket(): ServiceSocket | null {
  return current
}

export function getServiceSocket(): ServiceSocket {
  if (!current) {
    current = new ServiceSocket(
      hooks.serviceUrl,
      connectionToken(),
      (error, socket) => handleConnectError(error, socket, handshakeActions),
      nextPause,
    )
  }
  return current
}

/** Destroys and forgets the current object without touching the mirror. */
export function dropServiceSocket(): void {
  stopAnonRetry()
  stopSteadyWatch()
  current?.destroy()
  current = null
}

export function connectSocket(onFirstConnect?: () => void): ServiceSocket {
  stopAnonRetry()
  const socket = getServiceSocket()
  const firstWiring = !socket.isWired
  socket.init()
  const store = useSocketStore()
  let firstSeen = false
  socket.subscribeState((state) => {
    watchSteady(state.connect)
    if (state.connect !== store.isConnected) {
      store.setConnected(state.connect)
      console.log('[socket]', state.connect ? 'connected' : 'disconnected')
    }
    if (state.connect && !firstSeen) {
      firstSeen = true
      onFirstConnect?.()
    }
  })
  // The pushes answered here are registered once per connection object, so
  // a second wiring call does not answer a ping twice.
  if (firstWiring) registerLayerPushes(socket, reconnectAfterLogout)
  return socket
}

export function disconnectSocket(): void {
  dropServiceSocket()
  useSocketStore().setConnected(false)
}

// A credential set by other means (a device token, a saved account, a demo)
// ends the anonymous attempts, including one whose request is on its way.
export function stopAnonRetry(): void {
  if (anonRetryTimer !== null) clearTimeout(anonRetryTimer)
  anonRetryTimer = null
  anonRun += 1
}

/**
 * Connects with the anonymous token (the cached one while valid). Without a
 * token the page would stay unconnected for good, so it asks again at the
 * reconnect rhythm until one comes; the first try is awaited, the others run
 * in the background.
 */
export async function startAnonymousSession(): Promise<void> {
  stopAnonRetry()
  await tryAnonymousSession(anonRun)
}

async function tryAnonymousSession(run: number): Promise<void> {
  let token: string | null = null
  try {
    token = await hooks.fetchInitialJwt()
  } catch (e) {
    console.warn('[auth] fetchInitialJwt failed:', e)
  }
  if (run !== anonRun) return
  if (token) {
    setAnonJwt(token, false)
    dropServiceSocket()
    connectSocket()
    return
  }
  const pause = askAgainLater(run)
  console.log(`[auth] анонимного токена нет — спросим снова через ${Math.round(pause / 1000)} с`)
}

/** Asks for an anonymous token again after the rhythm's pause; gives the pause. */
function askAgainLater(run: number): number {
  const pause = nextPause()
  anonRetryTimer = setTimeout(() => {
    anonRetryTimer = null
    void tryAnonymousSession(run)
  }, pause)
  return pause
}

export async function renewAnonymousSession(): Promise<void> {
  hooks.clearAnonJwt()
  await startAnonymousSession()
}

/**
 * The service refused the anonymous token at the handshake. A fresh one is
 * asked for only after the rhythm's pause: a service whose token issuer and
 * socket service disagree would otherwise get a token and a handshake from
 * every computer as fast as they can go.
 */
async function renewRefusedAnonymousSession(): Promise<void> {
  hooks.clearAnonJwt()
  stopAnonRetry()
  askAgainLater(anonRun)
}

export async function reconnectAfterLogout(target: LogoutTarget): Promise<void> {
  disconnectSocket()
  if (target.reconnect === 'account' && target.deviceJwt) {
    setAnonJwt(target.deviceJwt, true)
    connectSocket()
    return
  }
  await renewAnonymousSession()
}

/** Forgets the object and the fallback token; for tests. */
export function resetConnectionForTests(): void {
  dropServiceSocket()
  stopAnonRetry()
  setAnonJwt('', false)
  rhythm.reset()
}
