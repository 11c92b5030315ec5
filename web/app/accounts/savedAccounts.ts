// Saved accounts of the workers who activated this computer, kept in local
// storage key vn_accounts (oldest first; the last entry is the newest). An
// activation spends a one-time PIN, so the list has a durable copy too: this
// engine writes localStorage to disk only in delayed batches.
import type { LogoutTarget } from '../realtime'
import { keeper } from '../storage/keptRecords'
import { isRecord } from '../wire/fields'

const ACCOUNTS_KEY = 'vn_accounts'

/** The interface settings copy that travels with a saved account. */
export interface AccountUiSettings {
  sound?: { enabled?: boolean; volume?: number }
  themeMode?: string
  uiScale?: number
  defaultTab?: string
}

export interface SavedAccount {
  id: string
  addedAt: number
  name: string
  pin: string
  deviceJwt: string
  refreshToken: string
  settings?: AccountUiSettings
}

export type NewAccount = Omit<SavedAccount, 'id' | 'addedAt'>

const text = (value: unknown): string => (typeof value === 'string' ? value : '')

// Entries are read field by field, so a hand-edited value cannot hand a
// number or an object to code that expects a token or a PIN.
function readEntry(value: unknown): SavedAccount | null {
  if (!isRecord(value) || typeof value.id !== 'string' || value.id === '') return null
  const entry: SavedAccount = {
    id: value.id,
    addedAt: typeof value.addedAt === 'number' && Number.isFinite(value.addedAt) ? value.addedAt : 0,
    name: text(value.name),
    pin: text(value.pin),
    deviceJwt: text(value.deviceJwt),
    refreshToken: text(value.refreshToken),
  }
  if (isRecord(value.settings)) entry.settings = value.settings as AccountUiSettings
  return entry
}

export function loadAccounts(): SavedAccount[] {
  try {
    const parsed: unknown = JSON.parse(globalThis.localStorage.getItem(ACCOUNTS_KEY) ?? '[]')
    if (!Array.isArray(parsed)) return []
    return parsed.map(readEntry).filter((entry): entry is SavedAccount => entry !== null)
  } catch {
    return []
  }
}

export const accountsKeeper = keeper({
  tag: '[accounts]',
  what: 'сохраненные входы',
  key: ACCOUNTS_KEY,
  // Not the work storage: a demo does not replace the workers who activated this computer.
  storage: () => globalThis.localStorage,
  unsavedUnlessLocal: true,
  // The durable copy is the last list written in full, so it replaces what a crash left in localStorage.
  winner: (_, copy) => (typeof copy === 'string' ? copy : undefined),
})

let kept: Promise<void> = Promise.resolve()

function storeAccounts(list: SavedAccount[]): void {
  const text = JSON.stringify(list)
  kept = accountsKeeper.write(ACCOUNTS_KEY, text, text).then(() => undefined)
}

/** Resolves once every change so far has reached the durable copy (or failed to). */
export function accountsKept(): Promise<void> {
  return kept
}

export function addAccount(given: NewAccount): SavedAccount {
  const entry: SavedAccount = { ...given, id: crypto.randomUUID(), addedAt: Date.now() }
  storeAccounts([...loadAccounts(), entry])
  return entry
}

export function findAccountByPin(pin: string): SavedAccount | null {
  return loadAccounts().find((entry) => entry.pin === pin) ?? null
}

export function findAccountByJwt(token: string): SavedAccount | null {
  if (!token) return null
  return loadAccounts().find((entry) => entry.deviceJwt === token) ?? null
}

export function removeAccount(id: string): void {
  storeAccounts(loadAccounts().filter((entry) => entry.id !== id))
}

export function updateAccountTokens(id: string, tokens: { deviceJwt: string; refreshToken: string }): void {
  storeAccounts(
    loadAccounts().map((entry) =>
      entry.id === id ? { ...entry, deviceJwt: tokens.deviceJwt, refreshToken: tokens.refreshToken } : entry,
    ),
  )
}

export function updateAccountSettings(id: string, partial: AccountUiSettings): void {
  storeAccounts(
    loadAccounts().map((entry) =>
      entry.id === id ? { ...entry, settings: { ...entry.settings, ...partial } } : entry,
    ),
  )
}

export function hasSavedAccounts(): boolean {
  return loadAccounts().length > 0
}

export function newestAccount(list: SavedAccount[] = loadAccounts()): SavedAccount | null {
  return list[list.length - 1] ?? null
}

/** Where a sign-out leads, judged over the remaining entries. */
export function routeAfterLogout(list: SavedAccount[]): LogoutTarget {
  const newest = newestAccount(list)
  if (newest?.deviceJwt) return { route: '/quick-login', reconnect: 'account', deviceJwt: newest.deviceJwt }
  return { route: '/device-auth', reconnect: 'anon' }
}
