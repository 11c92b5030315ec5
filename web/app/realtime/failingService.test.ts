// @vitest-environment node
// A service that fails the page from the start, one way or another, and
// keeps failing. Every way back keeps one pace: the tries space out to about
// one every 5 s, each pause spread, so that neither two computers started
// together nor one computer's tries fall into step. Each
// kind runs at the same time as the others, each client against a service
// of its own, so the service's records are that client's tries.
import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest'
import { freshState, HANG_MS, startService, waitFor, type StandInService } from '../../test-support/standIn'
import { pauseMs } from './reconnectRhythm'

type Client = typeof import('./connection') & typeof import('./hooks')

/** A page of its own: a fresh copy of the layer, drawing its pauses from its own seeded source. */
async function page(seed: number): Promise<Client> {
  vi.resetModules()
  const random = Math.random
  let state = seed
  // mulberry32: a small seeded source, so that the two pages' draws differ the same way every run.
  Math.random = () => {
    state = (state + 0x6d2b79f5) | 0
    let t = Math.imul(state ^ (state >>> 15), 1 | state)
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296
  }
  try {
    return { ...(await import('./connection')), ...(await import('./hooks')) }
  } finally {
    Math.random = random
  }
}

const asDevice = (client: Client, service: StandInService) => {
  const token = service.issueToken({ sub: 'device-1' })
  client.configureRealtime({ serviceUrl: service.url, authDeviceToken: () => token })
  client.connectSocket()
}

const anonymously = (client: Client, service: StandInService) => {
  client.configureRealtime({
    serviceUrl: service.url,
    fetchInitialJwt: async () => {
      const answer = await fetch(`${service.url}/get-token`, { cache: 'no-store' })
      if (!answer.ok) return null
      return ((await answer.json()) as { token?: string }).token ?? null
    },
  })
  void client.startAnonymousSession()
}

const handshakes = (service: StandInService) => service.handshakes().map((h) => h.at)
const tokenRequests = (service: StandInService) => service.tokenRequests().map((r) => r.at)

interface Kind {
  name: string
  fail(service: StandInService): void
  start(client: Client, service: StandInService): void
  /** The tries the service saw, by what it counts; the first list is the one the pace is judged by. */
  tries(service: StandInService): Record<string, number[]>
}

const kinds: Kind[] = [
  {
    name: 'an unreachable service (transport error)',
    fail: (service) => service.setOffline(true),
    start: asDevice,
    tries: (service) => ({ connections: service.offlineRefusals().map((r) => r.at) }),
  },
  {
    name: 'a service that ends each connection right after the handshake',
    fail: (service) => service.endConnections({ always: true }),
    start: asDevice,
    tries: (service) => ({ handshakes: handshakes(service) }),
  },
  {
    name: 'a refused handshake',
    fail: (service) => service.refuseHandshakes({ always: 'Server busy' }),
    start: asDevice,
    tries: (service) => ({ handshakes: handshakes(service) }),
  },
  {
    name: 'a refused anonymous token',
    fail: (service) => service.refuseHandshakes({ always: 'Authentication error' }),
    start: anonymously,
    tries: (service) => ({ tokens: tokenRequests(service), handshakes: handshakes(service) }),
  },
  {
    name: 'a failing token endpoint',
    fail: (service) => service.answerTokenRequests([], { always: { status: 503, body: { error: 'down' } } }),
    start: anonymously,
    tries: (service) => ({ tokens: tokenRequests(service) }),
  },
]

// Counted past the first tries, once the pauses have grown to their longest.
const FROM_MS = 10_000
// The window is at least this long, and longer on a busy machine, until
// every page has tried LEAST_TRIES times in it.
const TO_MS = 40_000
// The shortest pause once the pauses have grown to their longest.
const SHORTEST_CAPPED_MS = pauseMs(Infinity, 0)
// Still trying: enough tries to judge their pauses by.
const LEAST_TRIES = 3

interface Run {
  kind: Kind
  services: StandInService[]
  clients: Client[]
}

let started = 0
let ended = 0
const runs: Run[] = []

const inWindow = (times: number[]) => times.filter((t) => t - started >= FROM_MS && t < ended)

const everyList = () =>
  runs.flatMap(({ kind, services }) => services.flatMap((service) => Object.values(kind.tries(service))))

beforeAll(
  async () => {
    freshState()
    for (const [at, kind] of kinds.entries()) {
      const services = [await startService(), await startService()]
      services.forEach((service) => kind.fail(service))
      const clients = [await page(2 * at + 1), await page(2 * at + 2)]
      runs.push({ kind, services, clients })
    }
    started = Date.now()
    for (const { kind, services, clients } of runs)
      clients.forEach((client, i) => kind.start(client, services[i]!))
    await new Promise((resolve) => setTimeout(resolve, TO_MS))
    ended = Infinity
    await waitFor(
      () => everyList().every((times) => inWindow(times).length >= LEAST_TRIES),
      `${LEAST_TRIES} tries of every page past ${FROM_MS / 1000} s`,
    )
    ended = Date.now()
    for (const { clients } of runs) clients.forEach((client) => client.resetConnectionForTests())
  },
  TO_MS + HANG_MS + 30_000,
)

afterAll(async () => {
  await Promise.all(runs.flatMap((run) => run.services.map((service) => service.close())))
  freshState()
})

describe('a service that keeps failing', () => {
  it.each(kinds.map((kind, at) => [kind.name, at] as const))('%s is tried at the rhythm', (_name, at) => {
    const { kind, services } = runs[at]!
    const seen = services.map((service) => kind.tries(service))
    // One try every shortest pause at most, and the first one may fall at the window's start.
    const mostTries = Math.floor((ended - started - FROM_MS) / SHORTEST_CAPPED_MS) + 1
    const window = `from ${FROM_MS / 1000} s to ${((ended - started) / 1000).toFixed(1)} s`
    for (const tries of seen) {
      for (const [what, times] of Object.entries(tries)) {
        expect(inWindow(times).length, `${what} ${window}`).toBeLessThanOrEqual(mostTries)
      }
    }
    // Two pages started together: their tries, side by side, drift apart.
    const [first, second] = seen.map((tries) => Object.values(tries)[0]!)
    const apart = first!
      .slice(0, second!.length)
      .map((t, i) => Math.abs(t - second![i]!))
      .reduce((a, b) => Math.max(a, b), 0)
    expect(apart, 'the largest gap between the two pages’ tries').toBeGreaterThan(250)
    // One page's own pauses at the longest are spread too, not all 5 s.
    const capped = inWindow(first!)
    const gaps = capped.slice(1).map((t, i) => t - capped[i]!)
    expect(
      Math.max(...gaps) - Math.min(...gaps),
      `one page's pauses at the longest: ${gaps}`,
    ).toBeGreaterThan(1000)
  })
})
