import { createPinia, setActivePinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { addAccount, findAccountByJwt } from '../accounts/savedAccounts'
import { useAuthStore } from './authStore'
import { applyCapabilities, featuresState, forgetCapabilities, getFeatures } from './capabilities'
import { configureAuthCollaborators, resetAuthCollaborators } from './collaborators'
import {
  BANNER_REFUSED,
  BANNER_STALE,
  isSessionRefusal,
  resetIdentification,
  sessionBannerText,
  sessionCheckPlan,
  startIdentification,
  type SessionCheckInput,
} from './identification'
import { loginRenewalPlan, renewLoginIfNeeded } from './renewal'
import { forgetRenewals } from './tokens'

const fake = vi.hoisted(() => ({
  login: 'device' as 'device' | 'account' | 'anon',
  connected: true,
  sent: [] as string[],
  answers: new Map<string, Array<() => Promise<Record<string, unknown>>>>(),
  events: [] as string[],
}))

vi.mock('../shell/store', async () => (await import('../../test-support/hostFakes')).fakeShellStore)
vi.mock('../realtime', () => ({
  socketLogin: () => fake.login,
  useSocketStore: () => ({ isConnected: fake.connected }),
  connectSocket: () => fake.events.push('connect'),
  disconnectSocket: () => fake.events.push('disconnect'),
  setAnonJwt: (token: string, isAccount: boolean) => fake.events.push(`setAnonJwt ${token} ${isAccount}`),
  command: (name: string) => {
    fake.sent.push(name)
    const next = fake.answers.get(name)?.shift()
    return next ? next() : new Promise(() => {})
  },
}))

function answer(name: string, ...replies: Array<Record<string, unknown> | Error>) {
  const queue = fake.answers.get(name) ?? []
  for (const reply of replies) {
    queue.push(() => (reply instanceof Error ? Promise.reject(reply) : Promise.resolve(reply)))
  }
  fake.answers.set(name, queue)
}

/** A token whose exp lies the given number of milliseconds ahead. */
function tokenExpiringIn(ms: number): string {
  const exp = Math.floor((Date.now() + ms) / 1000)
  return `h.${Buffer.from(JSON.stringify({ exp })).toString('base64url')}.s`
}

const DAY = 86_400_000
let logs: string[]

beforeEach(() => {
  setActivePinia(createPinia())
  localStorage.clear()
  Object.assign(fake, { login: 'device', connected: true, sent: [], events: [] })
  fake.answers.clear()
  logs = []
  const record = (...args: unknown[]) => void logs.push(args.map(String).join(' '))
  vi.spyOn(console, 'log').mockImplementation(record)
  vi.spyOn(console, 'warn').mockImplementation(record)
})
afterEach(() => {
  resetIdentification()
  resetAuthCollaborators()
  forgetCapabilities()
  forgetRenewals()
  vi.useRealTimers()
  vi.restoreAllMocks()
})

describe('sessionCheckPlan', () => {
  const base: SessionCheckInput = {
    connected: true,
    anonymous: false,
    identified: false,
    refusal: false,
    refusalCount: 0,
    hasRefreshToken: false,
    refreshFailed: false,
  }
  it.each<[string, Partial<SessionCheckInput>, string]>([
    ['not connected', { connected: false, anonymous: true, identified: true }, 'wait'],
    ['anonymous', { anonymous: true, identified: true }, 'idle'],
    ['identified', { identified: true, refusal: true, refusalCount: 1 }, 'ok'],
    ['a first refusal', { refusal: true, refusalCount: 1, hasRefreshToken: true }, 'recheck'],
    [
      'a second refusal with a refresh token',
      { refusal: true, refusalCount: 2, hasRefreshToken: true },
      'refresh',
    ],
    ['a second refusal without one', { refusal: true, refusalCount: 2 }, 'reauth'],
    ['no answer with a refresh token', { hasRefreshToken: true }, 'refresh'],
    ['no answer after a failed refresh', { hasRefreshToken: true, refreshFailed: true }, 'reauth'],
  ])('%s', (_what, change, expected) => {
    expect(sessionCheckPlan({ ...base, ...change })).toBe(expected)
  })

  it.each([
    ['session not found', true],
    ['Session   Not  Authorized', true],
    ['device session not found (3)', true],
    ['sessions not found', false],
    ['session found', false],
    ['timeout', false],
  ])('"%s" is a refusal: %s', (text, expected) => {
    expect(isSessionRefusal(text)).toBe(expected)
  })
})

describe('identifyDevice', () => {
  const settle = () => vi.advanceTimersByTimeAsync(0)

  it('rechecks a first refusal after 3 s, refreshes at the second and shows the banner when that fails', async () => {
    vi.useFakeTimers()
    localStorage.setItem('refresh_token', 'r-1')
    answer('deviceWhoAmI', new Error('session not found'), new Error('session not found'))
    answer('refreshDeviceJwt', new Error('refresh refused'))
    startIdentification()
    await settle()
    expect(fake.sent).toEqual(['deviceWhoAmI'])
    expect(logs).toContain('[вход] переспросим через 3 с')
    await vi.advanceTimersByTimeAsync(2999)
    expect(fake.sent).toEqual(['deviceWhoAmI'])
    await vi.advanceTimersByTimeAsync(1)
    expect(fake.sent).toEqual(['deviceWhoAmI', 'deviceWhoAmI', 'refreshDeviceJwt'])
    expect(sessionBannerText.value).toBe(BANNER_REFUSED)
    expect(logs.some((l) => l.startsWith('[вход] обновить не удалось:'))).toBe(true)
  })

  it('reconnects with the new token after a refresh, and a new run resets the count', async () => {
    vi.useFakeTimers()
    useAuthStore().setDeviceJwt('old')
    localStorage.setItem('refresh_token', 'r-1')
    answer('deviceWhoAmI', new Error('timeout'))
    answer('refreshDeviceJwt', { token: 'new', refreshToken: 'r-2' })
    startIdentification()
    await settle()
    expect(fake.sent).toEqual(['deviceWhoAmI', 'refreshDeviceJwt'])
    expect(fake.events).toEqual(['disconnect', 'connect'])
    expect(useAuthStore().deviceJwt).toBe('new')
    expect([localStorage.getItem('device_jwt'), localStorage.getItem('refresh_token')]).toEqual([
      'new',
      'r-2',
    ])
    // The reconnect's run: a refusal is rechecked again instead of ending in the banner.
    answer('deviceWhoAmI', new Error('session not authorized'))
    startIdentification()
    await settle()
    expect(logs.filter((l) => l === '[вход] переспросим через 3 с')).toHaveLength(1)
    expect(sessionBannerText.value).toBeNull()
  })

  it('shows the stale-session banner at once when nothing can be refreshed', async () => {
    answer('deviceWhoAmI', new Error('timeout'))
    startIdentification()
    await vi.waitFor(() => expect(sessionBannerText.value).toBe(BANNER_STALE))
    expect(fake.sent).toEqual(['deviceWhoAmI'])
  })

  it('lets a run started by a reconnect win over an older one', async () => {
    vi.useFakeTimers()
    let failOld: (e: Error) => void = () => {}
    fake.answers.set('deviceWhoAmI', [
      () => new Promise((_resolve, reject) => (failOld = reject)),
      async () => ({ features: { roles: true }, uid: 'acc-1' }),
    ])
    const prepared: unknown[] = []
    configureAuthCollaborators({ prepareAssortment: (o) => prepared.push(o) })
    startIdentification()
    startIdentification()
    await settle()
    expect(featuresState()).toEqual({ received: true, enabled: ['roles'] })
    failOld(new Error('session not found'))
    await vi.advanceTimersByTimeAsync(10_000)
    expect(fake.sent.filter((n) => n === 'deviceWhoAmI')).toHaveLength(2)
    expect(sessionBannerText.value).toBeNull()
    expect(prepared).toEqual([{ allowed: false, scope: 'acc-1' }])
  })

  it('clears the banner and asks nothing on an anonymous connection', async () => {
    sessionBannerText.value = BANNER_STALE
    fake.login = 'anon'
    startIdentification()
    await Promise.resolve()
    expect(sessionBannerText.value).toBeNull()
    expect(fake.sent).toEqual([])
  })
})

describe('applyCapabilities', () => {
  it('keeps only features of the right type and hands the answer on', () => {
    const handed: string[] = []
    configureAuthCollaborators({
      setMarkCheckOnScan: (on) => handed.push(`marks ${on}`),
      storeAccountMode: (moysklad) => handed.push(`mode ${String(moysklad)}`),
      applyRoleAnswer: () => ({ enabled: true }),
      loadRolesSettings: async () => void handed.push('roles settings'),
    })
    applyCapabilities({
      features: {
        checkMarksOnScan: true,
        assortmentSearch: 'yes',
        assortmentSearchNote: 'note',
        extra: true,
      },
      moysklad: false,
    })
    expect(getFeatures()).toEqual({ checkMarksOnScan: true, assortmentSearchNote: 'note' })
    expect(featuresState()).toEqual({ received: true, enabled: ['checkMarksOnScan', 'extra'] })
    expect(handed).toEqual(['marks true', 'mode false', 'roles settings'])
    expect(logs).toContain('[возможности] {"checkMarksOnScan":true,"assortmentSearchNote":"note"}')
  })

  it('reads an answer without features as empty', () => {
    applyCapabilities({ uid: 'x' })
    expect([getFeatures(), featuresState()]).toEqual([{}, { received: false, enabled: [] }])
  })
})

describe('login renewal', () => {
  const now = Date.UTC(2026, 0, 1)
  it.each<[string, number | null, boolean, string]>([
    ['29 whole days left', now + 29 * DAY + 5, true, 'ok'],
    ['exactly 28 days left', now + 28 * DAY, true, 'renew'],
    ['28 days left without a refresh token', now + 28 * DAY, false, 'ok'],
    ['expired with a refresh token', now - 1, true, 'renew'],
    ['expired without a refresh token', now - 1, false, 'reauth'],
    ['less than a day left without a refresh token', now + DAY - 1, false, 'reauth'],
    ['no expiry', null, true, 'unknown'],
  ])('%s', (_what, expiresAt, canRenew, expected) => {
    expect(loginRenewalPlan(expiresAt, canRenew, now).action).toBe(expected)
  })

  it.each<[string, string, string]>([
    ['"demo"', 'demo', '[вход] срок входа прочитать не удалось — оставляем как есть'],
    [
      'an expired token without a refresh token',
      tokenExpiringIn(-DAY),
      '[вход] срок входа вышел, продлить нечем — нужен вход заново',
    ],
  ])('with %s only logs', async (_what, token, text) => {
    useAuthStore().setDeviceJwt(token)
    await renewLoginIfNeeded()
    expect(logs).toEqual([text])
    expect(fake.sent).toEqual([])
  })

  it('renews a saved account on the PIN screen without signing it in', async () => {
    const old = tokenExpiringIn(3 * DAY)
    addAccount({ name: 'Анна', pin: '111111', deviceJwt: old, refreshToken: 'r-old' })
    answer('refreshDeviceJwt', { token: 'renewed' })
    await renewLoginIfNeeded()
    expect(logs).toEqual(['[вход] вход кончается через 2 дн. — продлеваем молча', '[вход] продлён'])
    expect(findAccountByJwt('renewed')).toMatchObject({ refreshToken: 'r-old' })
    expect(useAuthStore().deviceJwt).toBeNull()
    expect(localStorage.getItem('device_jwt')).toBeNull()
  })

  it('leaves everything as it was when the renewal fails', async () => {
    const old = tokenExpiringIn(DAY * 10)
    useAuthStore().setDeviceJwt(old)
    localStorage.setItem('refresh_token', 'r-1')
    answer('refreshDeviceJwt', new Error('refresh refused'))
    await renewLoginIfNeeded()
    expect(logs[1]).toMatch(/^\[вход\] продлить не удалось, пробуем позже:/)
    expect(useAuthStore().deviceJwt).toBe(old)
    expect(localStorage.getItem('refresh_token')).toBe('r-1')
  })
})
