// @vitest-environment node
// Tokens, identification and saved accounts against the stand-in service.
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest'
import { readCurrentAccount, setCurrentAccount } from '../accounts/currentAccount'
import { addAccount, findAccountByJwt, loadAccounts, type SavedAccount } from '../accounts/savedAccounts'
import {
  configureRealtime,
  connectSocket,
  disconnectSocket,
  setAnonJwt,
  socketLogin,
  useSocketStore,
} from '../realtime'
import { standInForFile, waitFor } from '../../test-support/standIn'
import { fakeHostForEachTest } from '../../test-support/fakeHost'
import { shellHttp } from '../../test-support/shellHttp'
import { clearAnonJwt, fetchInitialJwt, serverBaseUrl } from './anonToken'
import { useAuthStore } from './authStore'
import { loadDeviceJwt, saveDeviceJwt, saveRefreshToken } from './credentials'
import { resetIdentification, startIdentification } from './identification'
import { authRealtimeHooks } from '../wiring/realtime'
import { connectionToken, forgetRenewals } from './tokens'

const deployment = vi.hoisted(() => ({ serviceUrl: '', webHost: '', fileHost: '', labelHost: '' }))
vi.mock('../config', async (importOriginal) => ({ ...(await importOriginal<object>()), deployment }))
vi.mock('../shell/store', async () => (await import('../../test-support/hostFakes')).fakeShellStore)

const DAY_SECONDS = 86_400
let routes: string[]
let logs: string[]

const service = await standInForFile()
beforeAll(async () => {
  deployment.serviceUrl = service.url
  deployment.webHost = `${service.url}/`
})
fakeHostForEachTest(shellHttp(), (line) => logs.push(line))
beforeEach(() => {
  routes = []
  logs = []
  configureRealtime(authRealtimeHooks((route) => routes.push(route)))
})
afterEach(() => {
  resetIdentification()
  forgetRenewals()
})

function account(name: string, pin: string, lifetimeSeconds?: number): SavedAccount {
  const deviceJwt = service.issueToken({ sub: name, kind: 'device', lifetimeSeconds })
  return addAccount({ name, pin, deviceJwt, refreshToken: `refresh-${name}` })
}

/** Start-up with saved accounts: the newest one's token, nobody signed in yet. */
async function connectAsNewest(): Promise<void> {
  const newest = loadAccounts().at(-1)!
  setAnonJwt(newest.deviceJwt, true)
  connectSocket()
  await waitFor(() => useSocketStore().isConnected, 'connection')
}

function lastHandshake() {
  return service.handshakes().at(-1)!
}

describe('anonymous token', () => {
  it.each([
    ['app.example.ru', 'https://app.example.ru'],
    ['http://127.0.0.1:8080/path', 'http://127.0.0.1:8080'],
  ])('is asked of the web host %s at the origin %s', (host, origin) => {
    const kept = deployment.webHost
    deployment.webHost = host
    expect(serverBaseUrl()).toBe(origin)
    deployment.webHost = kept
  })

  it('caches a token answered with 200 and uses it while it lasts', async () => {
    const first = await fetchInitialJwt()
    expect(first?.split('.')).toHaveLength(3)
    expect(localStorage.getItem('vn_anon_jwt')).toBe(first)
    service.answerTokenRequests([{ status: 500, body: { error: 'down' } }])
    expect(await fetchInitialJwt()).toBe(first)
  })

  it.each<[string, { status: number; body?: unknown }]>([
    ['a 500', { status: 500, body: { error: 'down' } }],
    ['a body without a token', { status: 200, body: { token: 5 } }],
    ['an empty body', { status: 200 }],
  ])('gives none for %s and keeps no cache', async (_what, answer) => {
    service.answerTokenRequests([answer])
    expect(await fetchInitialJwt()).toBeNull()
    expect(localStorage.getItem('vn_anon_jwt')).toBeNull()
  })

  it('hands on a token that is not a JWT without caching or logging it', async () => {
    service.answerTokenRequests([{ status: 200, body: { token: 'opaque-secret-value-123456' } }])
    expect(await fetchInitialJwt()).toBe('opaque-secret-value-123456')
    expect(localStorage.getItem('vn_anon_jwt')).toBeNull()
    expect(logs).toEqual(['[auth] сервер вернул не JWT — не кешируем: длина 26'])
  })

  it('refuses a token over 4 KB: none is used or kept, and the log says so', async () => {
    const long = `${'a'.repeat(3000)}.${'b'.repeat(3000)}.c`
    service.answerTokenRequests([{ status: 200, body: { token: long } }])
    expect(await fetchInitialJwt()).toBeNull()
    expect(localStorage.getItem('vn_anon_jwt')).toBeNull()
    expect(logs).toEqual(['[auth] токен длиннее 4096 символов — не берем и не кешируем: длина 6003'])
  })

  it('drops a cached token over 4 KB, saying so, and asks for a fresh one', async () => {
    const claims = Buffer.from(JSON.stringify({ exp: 4_000_000_000, pad: 'x'.repeat(5000) }))
    const cached = `e30.${claims.toString('base64url')}.sig`
    localStorage.setItem('vn_anon_jwt', cached)
    const token = await fetchInitialJwt()
    expect(token?.split('.')).toHaveLength(3)
    expect(token).not.toBe(cached)
    expect(localStorage.getItem('vn_anon_jwt')).toBe(token)
    expect(logs).toEqual([`[auth] в кеше токен длиннее 4096 символов — удаляем: длина ${cached.length}`])
  })

  it('fetches again when the cached token cannot be read or has expired', async () => {
    for (const cached of ['garbage', service.issueToken({ kind: 'anon', lifetimeSeconds: -1 })]) {
      localStorage.setItem('vn_anon_jwt', cached)
      const token = await fetchInitialJwt()
      expect(token).not.toBe(cached)
      expect(localStorage.getItem('vn_anon_jwt')).toBe(token)
      clearAnonJwt()
    }
  })
})

describe('renewal against the service', () => {
  it('rotates both tokens of the signed-in account and the next connection presents the new one', async () => {
    const anna = account('anna', '111111', 3 * DAY_SECONDS)
    useAuthStore().setDeviceJwt(anna.deviceJwt)
    connectSocket()
    await waitFor(() => useSocketStore().isConnected, 'connection')
    startIdentification()
    await waitFor(() => logs.includes('[вход] продлён'), 'renewal')
    const renewed = loadAccounts()[0]!
    expect(renewed.id).toBe(anna.id)
    expect(renewed.deviceJwt).not.toBe(anna.deviceJwt)
    expect(renewed.refreshToken).not.toBe(anna.refreshToken)
    expect(useAuthStore().deviceJwt).toBe(renewed.deviceJwt)
    disconnectSocket()
    connectSocket()
    await waitFor(() => useSocketStore().isConnected, 'reconnection')
    expect(lastHandshake()).toMatchObject({ sub: 'anna', refused: null })
  })

  it('renews the newest account on the PIN screen without signing it in', async () => {
    const anna = account('anna', '111111', 3 * DAY_SECONDS)
    await connectAsNewest()
    startIdentification()
    await waitFor(() => logs.includes('[вход] продлён'), 'renewal')
    const auth = useAuthStore()
    expect([auth.deviceJwt, auth.isDeviceAuthorized]).toEqual([null, false])
    expect(findAccountByJwt(anna.deviceJwt)).toBeNull()
    expect(await loadDeviceJwt()).toBeNull()
    // A sign-out pushed for the connection created before the renewal still finds the account.
    service.push('tsdForceLogout.push')
    await waitFor(() => routes.length === 1, 'sign-out')
    expect(loadAccounts()).toEqual([])
  })

  it('hands the renewed token to the next connection of the PIN screen', async () => {
    account('anna', '111111', 3 * DAY_SECONDS)
    await connectAsNewest()
    startIdentification()
    await waitFor(() => logs.includes('[вход] продлён'), 'renewal')
    disconnectSocket()
    connectSocket()
    await waitFor(() => useSocketStore().isConnected, 'reconnection')
    expect(connectionToken()).toBe(loadAccounts()[0]!.deviceJwt)
    expect(socketLogin()).toBe('account')
    expect(useAuthStore().isDeviceAuthorized).toBe(false)
  })
})

describe('forced sign-out', () => {
  it('with two accounts on the PIN screen removes the one the connection used', async () => {
    const older = account('older', '111111')
    account('newer', '222222')
    setCurrentAccount({ id: older.id, name: older.name })
    await connectAsNewest()
    service.push('tsdForceLogout.push')
    await waitFor(() => routes.length === 1 && useSocketStore().isConnected, 'sign-out')
    expect(loadAccounts().map((a) => a.name)).toEqual(['older'])
    expect(routes).toEqual(['/quick-login'])
    expect(lastHandshake()).toMatchObject({ sub: 'older', kind: 'device', refused: null })
    expect(socketLogin()).toBe('account')
    expect(readCurrentAccount()).toBeNull()
  })

  it('with one signed-in account routes to activation on an anonymous connection', async () => {
    const only = account('only', '111111')
    await saveDeviceJwt('stale-device-token')
    await saveRefreshToken('stale-refresh-token')
    useAuthStore().setDeviceJwt(only.deviceJwt)
    useAuthStore().setWorkerSession({ workerId: only.id, workerName: only.name, token: '' })
    connectSocket()
    await waitFor(() => useSocketStore().isConnected, 'connection')
    service.push('tsdForceLogout.push')
    await waitFor(() => routes.length === 1 && useSocketStore().isConnected, 'sign-out')
    expect(loadAccounts()).toEqual([])
    expect(routes).toEqual(['/device-auth'])
    expect(lastHandshake()).toMatchObject({ kind: 'anon', refused: null })
    expect(useAuthStore().workerSession).toBeNull()
    expect(await loadDeviceJwt()).toBeNull()
  })
})

it('never logs a token', async () => {
  const anna = account('anna', '111111', 3 * DAY_SECONDS)
  await connectAsNewest()
  startIdentification()
  await waitFor(() => logs.includes('[вход] продлён'), 'renewal')
  const secrets = [
    anna.deviceJwt,
    anna.refreshToken,
    ...loadAccounts().flatMap((a) => [a.deviceJwt, a.refreshToken]),
  ]
  for (const secret of secrets) expect(logs.join('\n')).not.toContain(secret.slice(0, 20))
})
