// The page's one connection object: which credential it presents, when it is
// created, wired, replaced and torn down.
import { handleConnectError, type HandshakeActions } from './handshake'
import { hooks, type LogoutTarget } from './hooks'
import { registerLayerPushes } from './layerPushes'
import { ServiceSocket, retryDelayMs } from './serviceSocket'
import { useSocketStore } from './socketStore'

let current: ServiceSocket | null = null
let anonJwt = ''
let anonIsAccount = false
let anonRetryTimer: ReturnType<typeof setTimeout> | null = null
let anonRun = 0

const handshakeActions: HandshakeActions = {
  replaceConnection: () => {
    dropServiceSocket()
    connectSocket()
  },
  renewAnonymousSession,
  reconnectAfterLogout,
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
    current = new ServiceSocket(hooks.serviceUrl, connectionToken(), (error, socket) =>
      handleConnectError(error, socket, handshakeActions),
    )
  }
  return current
}

/** Destroys and forgets the current object without touching the mirror. */
export function dropServiceSocket(): void {
  stopAnonRetry()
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
 * token the page would stay unconnected for good, so it asks again, less
 * and less often, until one comes; the first try is awaited, the others run
 * in the background.
 */
export async function startAnonymousSession(): Promise<void> {
  stopAnonRetry()
  await tryAnonymousSession(anonRun, 0)
}

async function tryAnonymousSession(run: number, attempt: number): Promise<void> {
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
  const delay = retryDelayMs(attempt)
  console.log(`[auth] анонимного токена нет — спросим снова через ${Math.round(delay / 1000)} с`)
  anonRetryTimer = setTimeout(() => {
    anonRetryTimer = null
    void tryAnonymousSession(run, attempt + 1)
  }, delay)
}

export async function renewAnonymousSession(): Promise<void> {
  hooks.clearAnonJwt()
  await startAnonymousSession()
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
}
