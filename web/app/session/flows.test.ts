import { createPinia, setActivePinia } from 'pinia'
import { beforeEach, describe, expect, it, vi } from 'vitest'
import { currentAccountKey } from '../accounts/currentAccount'
import { loadAccounts } from '../accounts/savedAccounts'
import { useAuthStore } from '../auth/authStore'
import { markDemoMode } from '../realtime'
import { createSavedAccount, lockSession, PinTakenError } from './flows'

vi.mock('../shell/store', async () => (await import('../../test-support/hostFakes')).fakeShellStore)

beforeEach(() => {
  setActivePinia(createPinia())
  localStorage.clear()
})

describe('flows', () => {
  it('refuses a second account with the same PIN', () => {
    localStorage.setItem('vn_anon_jwt', 'cached')
    const first = createSavedAccount({ pin: '123456', deviceJwt: 'jwt-a', refreshToken: 'r-a' })
    expect(first.name).toBe('Пользователь')
    expect(localStorage.getItem('vn_anon_jwt')).toBeNull()
    expect(useAuthStore().workerSession).toEqual({
      workerId: first.id,
      workerName: 'Пользователь',
      token: '',
    })
    expect(currentAccountKey()).toBe(first.id)
    expect(() =>
      createSavedAccount({ pin: '123456', deviceJwt: 'jwt-b', refreshToken: 'r-b', name: 'Борис' }),
    ).toThrow(PinTakenError)
    expect(loadAccounts()).toHaveLength(1)
  })

  it('a lock keeps the entries and falls back to the shared caches', () => {
    const account = createSavedAccount({
      pin: '123456',
      deviceJwt: 'jwt-a',
      refreshToken: 'r-a',
      name: 'Анна',
    })
    useAuthStore().setDeviceJwt(account.deviceJwt)
    const routes: string[] = []
    lockSession((route) => routes.push(route))
    expect(routes).toEqual(['/quick-login'])
    expect(useAuthStore().deviceJwt).toBeNull()
    expect(currentAccountKey()).toBe('shared')
    expect(loadAccounts()).toHaveLength(1)
  })

  it('a lock in the demo stays in the demo', () => {
    markDemoMode(true)
    try {
      useAuthStore().setDeviceJwt('demo')
      const routes: string[] = []
      lockSession((route) => routes.push(route))
      expect(routes).toEqual(['/menu?locked=demo'])
      expect(useAuthStore().deviceJwt).toBe('demo')
    } finally {
      markDemoMode(false)
    }
  })
})
