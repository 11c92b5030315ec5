// Helpers for the tests that run the real client against the stand-in service.
import { createPinia, setActivePinia } from 'pinia'
import { afterAll, afterEach, beforeEach } from 'vitest'
import { startService, type StandInService } from '../../testing/service/index.js'
import { connectSocket, getServiceSocket, resetConnectionForTests } from '../app/realtime/connection'
import { configureRealtime, resetRealtimeHooks, type RealtimeHooks } from '../app/realtime/hooks'
import { useSocketStore } from '../app/realtime/socketStore'

export { startService, type StandInService }

// Captured before any test fakes the timers, so waiting keeps working then.
const realSetTimeout = globalThis.setTimeout
const realNow = Date.now

// A wait for something the program does on its own clock, however slowly a
// busy machine runs it: it only ends a hang, within a test's own limit.
export const HANG_MS = 50_000

/**
 * Waits until the condition holds; fails only on a hang. A connection the
 * program lost comes back on its own pace (a try every few seconds), so a
 * busy machine may take two of its pauses and more.
 */
export async function waitFor(
  condition: () => boolean,
  what = 'condition',
  limitMs = HANG_MS,
): Promise<void> {
  const start = realNow()
  while (!condition()) {
    if (realNow() - start > limitMs) throw new Error(`gave up waiting for ${what}`)
    await new Promise((resolve) => realSetTimeout(resolve, 10))
  }
}

export function freshState(): void {
  resetConnectionForTests()
  resetRealtimeHooks()
  setActivePinia(createPinia())
}

/**
 * Starts one stand-in service for the file or suite it is awaited in. Each
 * test begins with a fresh client and, once it ends, the service forgets
 * what it was told. The file's own hooks run inside these: its set-up after
 * the fresh state, its clean-up before the service is reset.
 */
export async function standInForFile(): Promise<StandInService> {
  const service = await startService()
  afterAll(() => service.close())
  beforeEach(freshState)
  afterEach(() => {
    freshState()
    service.reset()
  })
  return service
}

/** Configures the layer for the service with a fresh device token and waits for the connection. */
export async function connectTo(
  service: StandInService,
  hooks: Partial<RealtimeHooks> = {},
): Promise<string> {
  const token = service.issueToken({ kind: 'device' })
  configureRealtime({ serviceUrl: service.url, authDeviceToken: () => token, ...hooks })
  const socket = connectSocket()
  await waitFor(() => useSocketStore().isConnected, 'connection')
  // Settled on websocket, so that no polling request is in flight when a
  // test switches to fake timers.
  await waitFor(() => socket.socket.io.engine.transport.name === 'websocket', 'upgrade')
  return token
}

/** Resolves once every message the service sent before now has reached the page. */
export async function roundTrip(service: StandInService): Promise<void> {
  const socket = getServiceSocket()
  await new Promise<void>((resolve) => {
    const off = socket.onCommand('roundTrip.mark', () => {
      off()
      resolve()
    })
    service.push('roundTrip.mark')
  })
}
