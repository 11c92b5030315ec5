// Finding the device token and refresh token in force, and storing a
// renewed pair where the old one was kept.
import { findAccountByJwt, loadAccounts, newestAccount, updateAccountTokens } from '../accounts/savedAccounts'
import { setAnonJwt, socketLogin } from '../realtime'
import { peekServiceSocket } from '../realtime/connection'
import { useAuthStore } from './authStore'
import { loadDeviceJwt, loadRefreshToken, saveDeviceJwt, saveRefreshToken } from './credentials'

export interface TokenPair {
  token: string
  refreshToken?: string
}

// Renewals seen since the page started, old token to new. A connection keeps
// presenting the token it was created with after a silent renewal, so a
// later sign-out pushed for that connection must still find the account.
const renewedTo = new Map<string, string>()

/** The newest token a renewal chain starting at this token has reached. */
export function latestTokenFor(token: string): string {
  let latest = token
  const seen = new Set<string>()
  while (renewedTo.has(latest) && !seen.has(latest)) {
    seen.add(latest)
    latest = renewedTo.get(latest)!
  }
  return latest
}

/** The token the current connection object was created with; empty when none. */
export function connectionToken(): string {
  const auth = peekServiceSocket()?.socket.auth
  if (auth === null || typeof auth !== 'object') return ''
  const token = (auth as Record<string, unknown>).token
  return typeof token === 'string' ? token : ''
}

export async function currentDeviceToken(): Promise<string | null> {
  const held = useAuthStore().deviceJwt
  if (held) return held
  const stored = await loadDeviceJwt()
  if (stored) return stored
  return newestAccount()?.deviceJwt || null
}

export async function findRefreshToken(deviceToken: string | null): Promise<string | null> {
  const stored = await loadRefreshToken()
  if (stored) return stored
  const holder = deviceToken ? findAccountByJwt(deviceToken) : null
  if (holder?.refreshToken) return holder.refreshToken
  return newestAccount(loadAccounts())?.refreshToken || null
}

/**
 * Puts a renewed pair where the old token was kept: the saved account that
 * holds it, else the credentials file. Store "auth" takes the new token only
 * when it held the old one; otherwise a renewal while the PIN screen is shown
 * would sign the account in without its PIN. A connection presenting the old
 * account token as its fallback gets the new one for its next object.
 */
export async function storeRefreshedTokens(oldToken: string | null, pair: TokenPair): Promise<void> {
  const auth = useAuthStore()
  const authHeldOld = !!auth.deviceJwt && auth.deviceJwt === oldToken
  if (oldToken && oldToken !== pair.token) renewedTo.set(oldToken, pair.token)
  const holder = oldToken ? findAccountByJwt(oldToken) : null
  if (holder) {
    updateAccountTokens(holder.id, {
      deviceJwt: pair.token,
      refreshToken: pair.refreshToken ?? holder.refreshToken,
    })
  } else {
    await saveDeviceJwt(pair.token)
    if (pair.refreshToken) await saveRefreshToken(pair.refreshToken)
  }
  if (authHeldOld) {
    auth.setDeviceJwt(pair.token)
  } else if (!auth.deviceJwt && holder && socketLogin() === 'account' && connectionToken() === oldToken) {
    setAnonJwt(pair.token, true)
  }
}

/** Forgets the renewals seen; for tests. */
export function forgetRenewals(): void {
  renewedTo.clear()
}
