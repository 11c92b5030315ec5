// @vitest-environment happy-dom
// The durable copy of the saved accounts: what a crash took from
// localStorage comes back at the next start, and a failing copy is told.
import 'fake-indexeddb/auto'
import { beforeEach, describe, expect, it } from 'vitest'
import { closeDurableStore } from '../storage/durableStore'
import { keptWorkHealth } from '../storage/keptWorkHealth'
import { installAccounts } from '../wiring/accounts'
import { accountsKept, addAccount, loadAccounts, removeAccount } from './savedAccounts'

beforeEach(() => {
  localStorage.clear()
  closeDurableStore()
  indexedDB.deleteDatabase('varnoket_durable')
  keptWorkHealth.failing = false
})

describe('saved accounts kept durably', () => {
  it('brings back the newest list when localStorage lost the last writes', async () => {
    const anna = addAccount({ name: 'Анна', pin: '111111', deviceJwt: 'jwt-a', refreshToken: 'r-a' })
    addAccount({ name: 'Борис', pin: '222222', deviceJwt: 'jwt-b', refreshToken: 'r-b' })
    removeAccount(anna.id)
    await accountsKept()
    // A kill took the engine's delayed batch: localStorage still holds the first list.
    localStorage.setItem('vn_accounts', JSON.stringify([{ ...anna }]))
    await installAccounts()
    expect(loadAccounts().map((a) => a.name)).toEqual(['Борис'])
    expect(keptWorkHealth.failing).toBe(false)
  })

  it('leaves localStorage alone when there is no copy', async () => {
    localStorage.setItem('vn_accounts', JSON.stringify([{ id: 'x', name: 'Анна', pin: '111111' }]))
    await installAccounts()
    expect(loadAccounts().map((a) => a.id)).toEqual(['x'])
  })
})
