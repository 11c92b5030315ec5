// The two pushes this layer answers itself on every connection object.
import { hooks } from './hooks'
import { reconnectAfterLogout } from './connection'
import type { ServiceSocket } from './serviceSocket'
import { sendMessage } from './requests'

export function registerLayerPushes(socket: ServiceSocket): void {
  socket.onCommand('tsdForceLogout.push', () => {
    void forcedLogout()
  })
  socket.onCommand('tsdPing.push', (message) => {
    void answerPing(message.p.replyTo)
  })
}

async function answerPing(replyTo: unknown): Promise<void> {
  const { deviceId, userAgent } = await hooks.deviceIdentity()
  sendMessage('tsdPing', { replyTo, deviceId, userAgent })
}

async function forcedLogout(): Promise<void> {
  console.log('[socket] tsdForceLogout: устройство деавторизовано сервером')
  const token = hooks.authDeviceToken()
  if (token) hooks.removeAccountByDeviceJwt(token)
  hooks.resetAuth()
  try {
    await hooks.deleteDeviceCredentials()
  } catch {
    // Failures to delete are ignored: the service has revoked the tokens.
  }
  const target = hooks.routeAfterLogout()
  await reconnectAfterLogout(target)
  hooks.replaceRoute(target.route)
}
