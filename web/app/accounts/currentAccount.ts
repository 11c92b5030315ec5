// The account whose local caches are in use (local storage key vn_current_account).
const CURRENT_KEY = 'vn_current_account'
const SHARED = 'shared'

export interface CurrentAccount {
  id: string
  name: string
}

export function readCurrentAccount(): CurrentAccount | null {
  try {
    const value: unknown = JSON.parse(globalThis.localStorage.getItem(CURRENT_KEY) ?? 'null')
    if (value === null || typeof value !== 'object') return null
    const { id, name } = value as Record<string, unknown>
    if (typeof id !== 'string' || id === '') return null
    return { id, name: typeof name === 'string' ? name : '' }
  } catch {
    return null
  }
}

export function setCurrentAccount(account: { id?: string; name?: string } | null): void {
  try {
    if (account?.id) {
      globalThis.localStorage.setItem(
        CURRENT_KEY,
        JSON.stringify({ id: account.id, name: account.name ?? '' }),
      )
    } else {
      globalThis.localStorage.removeItem(CURRENT_KEY)
    }
  } catch (e) {
    console.warn('[currentAccount] не удалось сохранить:', e)
  }
}

/** The key of the local caches: the current account's id, or "shared". */
export function currentAccountKey(): string {
  return readCurrentAccount()?.id ?? SHARED
}

export function currentAccountName(): string {
  return readCurrentAccount()?.name ?? ''
}
