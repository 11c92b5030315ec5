// The hooks through which the realtime client reaches the sign-in state,
// the saved accounts and the credentials file.
import { setCurrentAccount } from '../accounts/currentAccount'
import { findAccountByJwt, loadAccounts, removeAccount, routeAfterLogout } from '../accounts/savedAccounts'
import { deployment } from '../config'
import type { RealtimeHooks } from '../realtime'
import { clearAnonJwt, fetchInitialJwt } from '../auth/anonToken'
import { useAuthStore } from '../auth/authStore'
import { deleteDeviceCredentials } from '../auth/credentials'
import { deviceIdentity } from '../auth/deviceId'
import { currentDeviceToken, findRefreshToken, latestTokenFor, storeRefreshedTokens } from '../auth/tokens'

/** Removes the saved account of a token, following the renewals this page has seen. */
export function removeAccountByDeviceJwt(token: string): void {
  const account = findAccountByJwt(latestTokenFor(token)) ?? findAccountByJwt(token)
  if (account) removeAccount(account.id)
}

export function authRealtimeHooks(replaceRoute: (route: string) => void): Partial<RealtimeHooks> {
  return {
    serviceUrl: deployment.serviceUrl,
    authDeviceToken: () => useAuthStore().deviceJwt ?? '',
    resetAuth: () => useAuthStore().reset(),
    forgetCurrentAccount: () => setCurrentAccount(null),
    currentDeviceToken,
    findRefreshToken,
    storeRefreshedTokens,
    deleteDeviceCredentials,
    clearAnonJwt,
    fetchInitialJwt,
    removeAccountByDeviceJwt,
    routeAfterLogout: () => routeAfterLogout(loadAccounts()),
    replaceRoute,
    deviceIdentity,
  }
}
