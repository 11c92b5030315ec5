import { createPinia, setActivePinia } from 'pinia'
import { beforeEach, describe, expect, it, vi } from 'vitest'
import {
  currentAccountKey,
  currentAccountName,
  readCurrentAccount,
  setCurrentAccount,
} from './currentAccount'
import {
  addAccount,
  findAccountByJwt,
  findAccountByPin,
  hasSavedAccounts,
  loadAccounts,
  removeAccount,
  routeAfterLogout,
  updateAccountTokens,
  type SavedAccount,
} from './savedAccounts'

vi.mock('../shell/store', async () => (await import('../../test-support/hostFakes')).fakeShellStore)

beforeEach(() => {
  setActivePinia(createPinia())
  localStorage.clear()
})

const entry = (over: Partial<SavedAccount>): SavedAccount => ({
  id: 'id',
  addedAt: 1,
  name: 'Анна',
  pin: '111111',
  deviceJwt: 'jwt',
  refreshToken: 'r',
  ...over,
})

describe('stored list', () => {
  it.each<[string, string | null, Partial<SavedAccount>[]]>([
    ['nothing stored', null, []],
    ['malformed JSON', '[{"id":', []],
    ['an object instead of a list', '{"id":"a"}', []],
    [
      'entries with fields of the wrong type',
      JSON.stringify([
        { id: 'a', name: 5, pin: 111111, deviceJwt: 'j', refreshToken: null },
        'x',
        { name: 'no id' },
      ]),
      [{ id: 'a', name: '', pin: '', deviceJwt: 'j', refreshToken: '' }],
    ],
  ])('reads %s', (_what, stored, expected) => {
    if (stored !== null) localStorage.setItem('vn_accounts', stored)
    expect(loadAccounts()).toEqual(expected.map((e) => expect.objectContaining(e)))
  })

  it('adds, finds, renews and removes entries, newest last', () => {
    const older = addAccount({ name: 'Анна', pin: '111111', deviceJwt: 'jwt-a', refreshToken: 'r-a' })
    const newer = addAccount({ name: 'Борис', pin: '222222', deviceJwt: 'jwt-b', refreshToken: 'r-b' })
    expect(older.id).not.toBe(newer.id)
    expect(loadAccounts().map((a) => a.name)).toEqual(['Анна', 'Борис'])
    expect(findAccountByPin('222222')?.id).toBe(newer.id)
    expect(findAccountByPin('333333')).toBeNull()
    updateAccountTokens(older.id, { deviceJwt: 'jwt-a2', refreshToken: 'r-a2' })
    expect(findAccountByJwt('jwt-a')).toBeNull()
    expect(findAccountByJwt('jwt-a2')).toMatchObject({ id: older.id, refreshToken: 'r-a2' })
    removeAccount(newer.id)
    expect(loadAccounts().map((a) => a.id)).toEqual([older.id])
    removeAccount(older.id)
    expect(hasSavedAccounts()).toBe(false)
  })
})

describe('routeAfterLogout', () => {
  it.each<[string, SavedAccount[], ReturnType<typeof routeAfterLogout>]>([
    ['no entries', [], { route: '/device-auth', reconnect: 'anon' }],
    [
      'two entries',
      [entry({ deviceJwt: 'old' }), entry({ deviceJwt: 'new' })],
      { route: '/quick-login', reconnect: 'account', deviceJwt: 'new' },
    ],
    [
      'a newest entry without a token',
      [entry({ deviceJwt: 'old' }), entry({ deviceJwt: '' })],
      { route: '/device-auth', reconnect: 'anon' },
    ],
  ])('with %s', (_what, list, expected) => {
    expect(routeAfterLogout(list)).toEqual(expected)
  })
})

describe('current account', () => {
  it.each<[string, string | null, string, string]>([
    ['nothing stored', null, 'shared', ''],
    ['malformed JSON', '{', 'shared', ''],
    ['an empty id', '{"id":"","name":"Анна"}', 'shared', ''],
    ['an id that is not text', '{"id":5,"name":"Анна"}', 'shared', ''],
    ['a name that is not text', '{"id":"a","name":["Анна"]}', 'a', ''],
    ['a whole record', '{"id":"a","name":"Анна"}', 'a', 'Анна'],
  ])('reads %s', (_what, stored, key, name) => {
    if (stored !== null) localStorage.setItem('vn_current_account', stored)
    expect([currentAccountKey(), currentAccountName()]).toEqual([key, name])
  })

  it('is stored without a name as empty, and removed for none', () => {
    setCurrentAccount({ id: 'a' })
    expect(readCurrentAccount()).toEqual({ id: 'a', name: '' })
    setCurrentAccount({ name: 'no id' })
    expect(localStorage.getItem('vn_current_account')).toBeNull()
  })

  it('logs a failure to store', () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {})
    vi.stubGlobal('localStorage', {
      setItem: () => {
        throw new Error('quota')
      },
    })
    setCurrentAccount({ id: 'a', name: 'Анна' })
    vi.unstubAllGlobals()
    expect(warn).toHaveBeenCalledWith('[currentAccount] не удалось сохранить:', expect.any(Error))
    vi.restoreAllMocks()
  })
})
