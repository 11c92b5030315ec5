// What follows when the service no longer accepts a device token: revoked by
// the service, or refused at the handshake with no way to renew it.
import { hooks, type LogoutTarget } from './hooks'

export type ReconnectAfterLogout = (target: LogoutTarget) => Promise<void>

/**
 * Drops the saved account of the dead token (its PIN would only lead back to
 * the refusal), clears the sign-in state and the credentials file, then
 * connects as the next saved account or anonymously and opens its screen.
 */
export async function signOutRevokedDevice(token: string, reconnect: ReconnectAfterLogout): Promise<void> {
  if (token) hooks.removeAccountByDeviceJwt(token)
  hooks.resetAuth()
  hooks.forgetCurrentAccount()
  try {
    await hooks.deleteDeviceCredentials()
  } catch {
    // Failures to delete are ignored: the service refuses these tokens anyway.
  }
  const target = hooks.routeAfterLogout()
  await reconnect(target)
  hooks.replaceRoute(target.route)
}
