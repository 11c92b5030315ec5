// What happens when the service refuses the connection's handshake.
import { buildPayload } from '../catalogue/catalogue'
import { answerOf } from './errors'
import { hooks } from './hooks'
import { signOutRevokedDevice, type ReconnectAfterLogout } from './revokedDevice'
import type { ServiceSocket } from './serviceSocket'
import { useSocketStore } from './socketStore'
import { exchangeOn, limitOf } from './waitReply'

/** What the handling needs from the owner of the connection object. */
export interface HandshakeActions {
  /** Destroys the current object and wires a new one with the current credential. */
  replaceConnection(): void
  renewAnonymousSession(): Promise<void>
  reconnectAfterLogout: ReconnectAfterLogout
}

const AUTH_CODE = '546489'
let recovering: Promise<void> | null = null

function isAuthRefusal(message: string): boolean {
  return message.includes(AUTH_CODE) || message.toLowerCase().includes('auth')
}

export function handleConnectError(error: Error, socket: ServiceSocket, actions: HandshakeActions): void {
  const message = error?.message ?? ''
  console.log('[socket] connect_error:', message)
  const store = useSocketStore()
  store.setConnected(false)
  store.setReconnecting(true)
  if (!isAuthRefusal(message)) {
    socket.reconnectLater()
    return
  }
  // One recovery at a time: a second refusal while a refresh is on its way
  // must not start a second refresh or a second reset.
  if (recovering) return
  recovering = recoverCredential(socket, actions).finally(() => {
    recovering = null
  })
}

/** The running recovery, if any; lets callers and tests wait for it to end. */
export function credentialRecovery(): Promise<void> | null {
  return recovering
}

async function recoverCredential(socket: ServiceSocket, actions: HandshakeActions): Promise<void> {
  const deviceToken = await hooks.currentDeviceToken()
  const refreshToken = await hooks.findRefreshToken(deviceToken)
  if (!refreshToken) {
    console.log('[socket] анонимный JWT отклонён — обновляем')
    await actions.renewAnonymousSession()
    return
  }
  console.log('[socket] auth error у зарегистрированного устройства — пробуем refresh')
  try {
    const name = 'refreshDeviceJwt'
    const answer = answerOf(await exchangeOn(() => socket, name, buildPayload(name), limitOf(name)))
    const token = typeof answer.token === 'string' ? answer.token : ''
    if (!token) throw new Error('no token')
    const refreshed = typeof answer.refreshToken === 'string' ? answer.refreshToken : undefined
    await hooks.storeRefreshedTokens(deviceToken, { token, refreshToken: refreshed })
    actions.replaceConnection()
  } catch {
    console.log('[socket] refresh не прошёл — сбрасываем устройство')
    if (socket.token && socket.token === deviceToken) {
      // The device's own token is dead: the worker must not stay on screens
      // that look signed in, nor sign in again with the same token.
      await signOutRevokedDevice(socket.token, actions.reconnectAfterLogout)
      return
    }
    try {
      await hooks.deleteDeviceCredentials()
    } catch {
      // The reset goes on: the stale tokens are refused by the service anyway.
    }
    hooks.resetAuth()
    await actions.renewAnonymousSession()
  }
}
