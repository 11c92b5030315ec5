// What creating, choosing by PIN, locking and signing out of saved accounts does to
// the sign-in state, the current account and the connection.
import { clearAnonJwt } from '../auth/anonToken'
import { useAuthStore } from '../auth/authStore'
import { deleteDeviceCredentials } from '../auth/credentials'
import {
  connectSocket,
  deauthorizeDevice,
  disconnectSocket,
  reconnectAfterLogout,
  isDemoMode,
} from '../realtime'
import { applyAccountUiSettings } from '../settings/persistence'
import { setCurrentAccount } from '../accounts/currentAccount'
import {
  addAccount,
  findAccountByJwt,
  findAccountByPin,
  loadAccounts,
  removeAccount,
  routeAfterLogout,
} from '../accounts/savedAccounts'
import type { SavedAccount } from '../accounts/savedAccounts'

export const DEFAULT_ACCOUNT_NAME = 'Пользователь'

export class PinTakenError extends Error {
  constructor() {
    super('pin taken')
    this.name = 'PinTakenError'
  }
}

function signInAs(account: SavedAccount): void {
  const auth = useAuthStore()
  auth.setWorkerSession({ workerId: account.id, workerName: account.name, token: '' })
  setCurrentAccount({ id: account.id, name: account.name })
}

/** A new saved account after an activation; a PIN another entry has is refused. */
export function createSavedAccount(given: {
  pin: string
  deviceJwt: string
  refreshToken: string
  name?: string
}): SavedAccount {
  if (findAccountByPin(given.pin)) throw new PinTakenError()
  const account = addAccount({
    pin: given.pin,
    deviceJwt: given.deviceJwt,
    refreshToken: given.refreshToken,
    name: given.name || DEFAULT_ACCOUNT_NAME,
  })
  clearAnonJwt()
  signInAs(account)
  return account
}

/** Quick sign-in: the entry of this PIN takes over the connection, and `connected` runs once it is up; none when no entry has the PIN. */
export function signInByPin(pin: string, connected: () => void): SavedAccount | null {
  const account = findAccountByPin(pin)
  if (!account) return null
  useAuthStore().setDeviceJwt(account.deviceJwt)
  signInAs(account)
  applyAccountUiSettings(account.deviceJwt)
  disconnectSocket()
  connectSocket(connected)
  return account
}

/** The menu, told to say that the demo went there instead of locking. */
export const DEMO_LOCK_ROUTE = '/menu?locked=demo'

/** What the menu says when the demo went there instead of locking. */
export const DEMO_NO_LOCK =
  'В демо-режиме блокировки нет: в демо один пользователь и нет сохраненных аккаунтов, поэтому приложение вернулось в меню. Выйти из демо — кнопка «Выйти».'

/** The lock button: entries and connection stay, the worker is gone. */
export function lockSession(replaceRoute: (route: string) => void): void {
  // The demo has one worker and no saved account to choose: its sign-in
  // would end on an activation screen that waits for a service forever.
  if (isDemoMode()) {
    replaceRoute(DEMO_LOCK_ROUTE)
    return
  }
  useAuthStore().reset()
  setCurrentAccount(null)
  replaceRoute('/quick-login')
}

/** Unlinks this computer from the account in use; the other saved accounts stay signed in. */
export async function signOutOfComputer(replaceRoute: (route: string) => void): Promise<void> {
  const auth = useAuthStore()
  const token = auth.deviceJwt
  await deauthorizeDevice()
  // The entry of the token in use; the signed-in worker's when no entry holds it.
  const id = (token ? findAccountByJwt(token)?.id : undefined) ?? auth.workerSession?.workerId
  if (id) removeAccount(id)
  await deleteDeviceCredentials()
  auth.reset()
  setCurrentAccount(null)
  const target = routeAfterLogout(loadAccounts())
  await reconnectAfterLogout(target)
  replaceRoute(target.route)
}
