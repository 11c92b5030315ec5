// The two pushes this layer answers itself on every connection object.
import { buildPayload } from '../catalogue/catalogue'
import { hooks } from './hooks'
import { signOutRevokedDevice, type ReconnectAfterLogout } from './revokedDevice'
import type { ServiceSocket } from './serviceSocket'

export function registerLayerPushes(socket: ServiceSocket, reconnect: ReconnectAfterLogout): void {
  // The revoked account is the one the service knows this connection by,
  // which is not always the one store "auth" holds (it is empty while the
  // PIN screen is shown).
  socket.onCommand('tsdForceLogout.push', () => {
    console.log('[socket] tsdForceLogout: устройство деавторизовано сервером')
    // The service drops the connection next; coming back with the revoked
    // token would only be refused.
    socket.revoke()
    void signOutRevokedDevice(socket.token, reconnect)
  })
  socket.onCommand('tsdPing.push', (message) => {
    void answerPing(socket, message.p.replyTo)
  })
}

async function answerPing(socket: ServiceSocket, replyTo: unknown): Promise<void> {
  const { deviceId, userAgent } = await hooks.deviceIdentity()
  socket.send('tsdPing', buildPayload('tsdPing', { replyTo, deviceId, userAgent }))
}
