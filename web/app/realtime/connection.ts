// The page's one connection object: which credential it presents, when it is
// created, wired, replaced and torn down.
import { hooks, type LogoutTarget } from './hooks'
import { handleConnectError } from './handshake'
import { registerLayerPushes } from './layerPushes'
import { ServiceSocket } from './serviceSocket'
import { useSocketStore } from './socketStore'

let current: ServiceSocket | null = null
let anonJwt = ''
let anonIsAccount = false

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
  if (!current) current = new ServiceSocket(hooks.serviceUrl, connectionToken(), handleConnectError)
  return current
}

/** Destroys and forgets the current object without touching the mirror. */
export function dropServiceSocket(): void {
  current?.destroy()
  current = null
}

export function connectSocket(onFirstConnect?: () => void): ServiceSocket {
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
  if (firstWiring) registerLayerPushes(socket)
  return socket
}

export function disconnectSocket(): void {
  dropServiceSocket()
  useSocketStore().setConnected(false)
}

export async function renewAnonymousSession(): Promise<void> {
  hooks.clearAnonJwt()
  const token = await hooks.fetchInitialJwt()
  if (!token) return
  setAnonJwt(token, false)
  dropServiceSocket()
  connectSocket()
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
  setAnonJwt('', false)
}
