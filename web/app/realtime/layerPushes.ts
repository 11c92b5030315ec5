// The two pushes this layer answers itself on every connection object.
import { hooks } from './hooks'
import { reconnectAfterLogout } from './connection'
import type { ServiceSocket } from './serviceSocket'
import { sendMessage } from './requests'

export function registerLayerPushes(socket: ServiceSocket): void {
  socket.onCommand('tsdForceLogout.push', () => {
    void forcedLogout(tokenOf(socket))
  })
  socket.onCommand('tsdPing.push', (message) => {
    void answerPing(message.p.replyTo)
  })
}

async function answerPing(replyTo: unknown): Promise<void> {
  const { deviceId, userAgent } = await hooks.deviceIdentity()
  sendMessage('tsdPing', { replyTo, deviceId, userAgent })
}

// The token this connection object was created with. The revoked account is
// the one the service knows this connection by, which is not always the one
// store "auth" holds (it is empty while the PIN screen is shown).
function tokenOf(socket: ServiceSocket): string {
  const auth = socket.socket.auth
  if (auth === null || typeof auth !== 'object') return ''
  const token = (auth as Record<string, unknown>).token
  return typeof token === 'string' ? token : ''
}

async function forcedLogout(token: string): Promise<void> {
  console.log('[socket] tsdForceLogout: устройство деавторизовано сервером')
  if (token) hooks.removeAccountByDeviceJwt(token)
  hooks.resetAuth()
  hooks.forgetCurrentAccount()
  try {
    await hooks.deleteDeviceCredentials()
  } catch {
    // Failures to delete are ignored: the service has revoked the tokens.
  }
  const target = hooks.routeAfterLogout()
  await reconnectAfterLogout(target)
  hooks.replaceRoute(target.route)
}
