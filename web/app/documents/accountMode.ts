// Whether the account works with the inventory system. An account without it
// (a seller who only ships marketplace orders) works with shipments only.
import { shallowRef } from 'vue'

export interface AccountMode {
  moysklad: boolean
}

const STORAGE_KEY = 'vn_account_mode'

function modeOf(value: unknown): AccountMode {
  const moysklad =
    value !== null && typeof value === 'object' ? (value as Record<string, unknown>).moysklad : undefined
  return { moysklad: moysklad !== false }
}

/** The stored mode; a missing or unreadable value reads as an account with the inventory system. */
export function readAccountMode(): AccountMode {
  try {
    const raw = globalThis.localStorage.getItem(STORAGE_KEY)
    return raw === null ? { moysklad: true } : modeOf(JSON.parse(raw))
  } catch {
    return { moysklad: true }
  }
}

/** The mode in force; screens follow its changes. */
export const accountMode = shallowRef<AccountMode>(readAccountMode())

/** Keeps the mode and, unless told otherwise, stores it; a storage failure leaves it in memory only. */
export function writeAccountMode(mode: AccountMode, persist = true): void {
  accountMode.value = modeOf(mode)
  if (!persist) return
  try {
    globalThis.localStorage.setItem(STORAGE_KEY, JSON.stringify(accountMode.value))
  } catch {
    // Read again as the default on the next start; the next identification writes it anew.
  }
}

export function reloadAccountMode(): void {
  accountMode.value = readAccountMode()
}

export function isStandalone(): boolean {
  return accountMode.value.moysklad === false
}

/** A standalone account is offered shipments only. */
export function documentTypeOffered(type: string): boolean {
  return !isStandalone() || type === 'shipment'
}
