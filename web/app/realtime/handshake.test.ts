// @vitest-environment node
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { STEADY_CONNECTION_MS, connectSocket, getServiceSocket, socketLogin } from './connection'
import { credentialRecovery } from './handshake'
import { configureRealtime, type LogoutTarget, type RealtimeHooks } from './hooks'
import { useSocketStore } from './socketStore'
import { HANG_MS, connectTo, roundTrip, standInForFile, waitFor } from '../../test-support/standIn'

let calls: string[]
const realSetTimeout = globalThis.setTimeout
/** A moment of real time, for the service's side to move. */
const roundTripTime = () => new Promise((resolve) => realSetTimeout(resolve, 10))
let deviceToken: string

async function anonymousToken(): Promise<string | null> {
  calls.push('fetchInitialJwt')
  const answer = await fetch(`${service.url}/get-token`, { cache: 'no-store' })
  return ((await answer.json()) as { token?: string }).token ?? null
}

function hooksFor(overrides: Partial<RealtimeHooks> = {}): Partial<RealtimeHooks> {
  return {
    serviceUrl: service.url,
    authDeviceToken: () => deviceToken,
    resetAuth: () => {
      calls.push('resetAuth')
      deviceToken = ''
    },
    clearAnonJwt: () => calls.push('clearAnonJwt'),
    fetchInitialJwt: anonymousToken,
    currentDeviceToken: async () => deviceToken || null,
    deleteDeviceCredentials: async () => {
      calls.push('deleteDeviceCredentials')
    },
    ...overrides,
  }
}

const service = await standInForFile()
beforeEach(() => {
  calls = []
  deviceToken = service.issueToken({ sub: 'device-1' })
})
afterEach(() => {
  vi.useRealTimers()
})

describe('refused handshake', () => {
  it('without an authentication code only marks the connection as reconnecting', async () => {
    service.refuseHandshakes({ texts: ['server is busy'] })
    configureRealtime(hooksFor({ findRefreshToken: async () => 'refresh-1' }))
    connectSocket()
    const store = useSocketStore()
    await waitFor(() => store.isReconnecting, 'refusal')
    expect(store.isConnected).toBe(false)
    expect(getServiceSocket().getState()).toMatchObject({
      connect: false,
      lastError: 'server is busy',
      message: 'Connection failed. Please refresh page.',
    })
    expect(credentialRecovery()).toBeNull()
    expect(calls).toEqual([])
  })

  it('without a refresh token starts an anonymous session', async () => {
    service.refuseHandshakes({ texts: ['Authentication error'] })
    configureRealtime(hooksFor({ findRefreshToken: async () => null }))
    deviceToken = ''
    const before = service.issueToken({ kind: 'anon' })
    const { setAnonJwt } = await import('./connection')
    setAnonJwt(before)
    connectSocket()
    const store = useSocketStore()
    await waitFor(() => service.handshakes().length === 2 && store.isConnected, 'anonymous session')
    expect(calls).toEqual(['clearAnonJwt', 'fetchInitialJwt'])
    expect(service.handshakes().map((h) => [h.kind, h.refused])).toEqual([
      ['anon', 'Authentication error'],
      ['anon', null],
    ])
    expect(store.isReconnecting).toBe(false)
    expect(socketLogin()).toBe('anon')
  })

  it('without an authentication code is tried again, later each time, until the service lets it in', async () => {
    service.refuseHandshakes({ texts: ['Server busy', 'Server busy'] })
    configureRealtime(hooksFor())
    connectSocket()
    const store = useSocketStore()
    await waitFor(() => store.isConnected, 'connection after the refusals', HANG_MS)
    expect(service.handshakes().map((h) => h.refused)).toEqual(['Server busy', 'Server busy', null])
    expect(store.isReconnecting).toBe(false)
    expect(calls).toEqual([])
  })

  it('counts its failed tries until a connection has stayed up 30 s, not only until it connects', async () => {
    // The pauses and the steady wait run on fake timers; the exchanges with
    // the service go on in real time between the steps.
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] })
    const step = 100
    const passing = async (condition: () => boolean) => {
      while (!condition()) {
        await vi.advanceTimersByTimeAsync(step)
        await roundTripTime()
      }
    }
    service.refuseHandshakes({ texts: ['Server busy', 'Server busy'] })
    configureRealtime(hooksFor())
    connectSocket()
    const store = useSocketStore()
    await passing(() => store.isConnected)
    expect(store.failedTries).toBe(2)
    // The connection came up during the last step, while the fake clock
    // stood anywhere in it.
    await vi.advanceTimersByTimeAsync(STEADY_CONNECTION_MS - 2 * step)
    expect(store.failedTries).toBe(2)
    await vi.advanceTimersByTimeAsync(2 * step)
    expect(store.failedTries).toBe(0)
  })

  it.each<[string, (other: string) => LogoutTarget, string[], string]>([
    [
      'no other saved account: activation, anonymously',
      () => ({ route: '/device-auth', reconnect: 'anon' }),
      ['resetAuth', 'deleteDeviceCredentials', 'clearAnonJwt', 'fetchInitialJwt'],
      'anon',
    ],
    [
      'another saved account: its PIN screen, connected as that account',
      (other) => ({ route: '/quick-login', reconnect: 'account', deviceJwt: other }),
      ['resetAuth', 'deleteDeviceCredentials'],
      'device-2',
    ],
  ])(
    'with the code and a refresh token, an unanswered refresh after 10 s drops the refused account; %s',
    async (_what, target, expectedCalls, reconnectedAs) => {
      service.refuseHandshakes({ texts: ['jwt rejected 546489'] })
      const other = service.issueToken({ sub: 'device-2' })
      const refusedToken = deviceToken
      const removed: string[] = []
      const routes: string[] = []
      // Only the refresh wait runs on fake timers: they start once the refusal
      // has been read and end when the reset begins, so the connection objects
      // keep real ones.
      configureRealtime(
        hooksFor({
          findRefreshToken: async (token) => {
            vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] })
            return token ? 'refresh-1' : null
          },
          removeAccountByDeviceJwt: (token) => {
            vi.useRealTimers()
            removed.push(token)
          },
          routeAfterLogout: () => target(other),
          replaceRoute: (route) => routes.push(route),
        }),
      )
      connectSocket()
      const refused = getServiceSocket()
      await waitFor(() => refused.socket.sendBuffer.length === 1, 'queued refresh')
      await vi.advanceTimersByTimeAsync(9999)
      expect(calls).toEqual([])
      await vi.advanceTimersByTimeAsync(1)
      await credentialRecovery()

      expect(removed).toEqual([refusedToken])
      expect(calls).toEqual(expectedCalls)
      expect(routes).toEqual([target(other).route])
      const store = useSocketStore()
      await waitFor(() => store.isConnected, 'the next session')
      const last = service.handshakes().at(-1)!
      expect(last.kind === 'anon' ? 'anon' : last.sub).toBe(reconnectedAs)
      // The refresh that timed out was taken back and never reached the service.
      await roundTrip(service)
      expect(service.received()).toEqual([])
    },
  )
})

describe('pushes answered by this layer', () => {
  it('answers tsdPing with the device identity', async () => {
    await connectTo(service, {
      deviceIdentity: async () => ({ deviceId: 'dev-42', userAgent: 'Varnoket test' }),
    })
    service.push('tsdPing.push', { replyTo: 'probe-7' })
    await waitFor(() => service.received().length === 1, 'ping answer')
    expect(service.received()).toEqual([
      { c: 'tsdPing', p: { replyTo: 'probe-7', deviceId: 'dev-42', userAgent: 'Varnoket test' }, r: 4 },
    ])
  })

  it.each<[string, LogoutTarget, string]>([
    [
      'another saved account',
      { route: '/quick-login', reconnect: 'account', deviceJwt: 'set below' },
      'device-2',
    ],
    ['no saved account', { route: '/device-auth', reconnect: 'anon' }, 'anon'],
  ])('on tsdForceLogout signs out and reconnects with %s', async (_what, target, expected) => {
    const other = service.issueToken({ sub: 'device-2' })
    if (target.deviceJwt) target.deviceJwt = other
    const removed: string[] = []
    const routes: string[] = []
    const signedIn = deviceToken
    configureRealtime(
      hooksFor({
        removeAccountByDeviceJwt: (token) => removed.push(token),
        deleteDeviceCredentials: async () => {
          calls.push('deleteDeviceCredentials')
          throw new Error('store unavailable')
        },
        routeAfterLogout: () => target,
        replaceRoute: (route) => routes.push(route),
      }),
    )
    connectSocket()
    const store = useSocketStore()
    await waitFor(() => store.isConnected, 'connection')
    service.push('tsdForceLogout.push', {})
    await waitFor(() => routes.length === 1 && store.isConnected, 'sign-out')
    expect(removed).toEqual([signedIn])
    expect(calls.slice(0, 2)).toEqual(['resetAuth', 'deleteDeviceCredentials'])
    expect(routes).toEqual([target.route])
    const last = service.handshakes().at(-1)!
    expect(last.kind === 'anon' ? 'anon' : last.sub).toBe(expected)
    expect(socketLogin()).toBe(target.reconnect)
  })
})
