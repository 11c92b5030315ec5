// The services that follow the connection start on every connect and stop on
// every disconnect, each once and in the same order every time.
import { createPinia, setActivePinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { nextTick } from 'vue'
import { useSocketStore } from '../realtime'
import { installConnectionWatchers } from './connectionWatchers'

const { heard, hear, waiting } = vi.hoisted(() => {
  const heard: string[] = []
  return { heard, hear: (name: string) => () => void heard.push(name), waiting: { count: 0 } }
})

vi.mock('../marking/withdrawAsk', () => ({ listenWithdraw: hear('withdrawal listeners') }))
vi.mock('../marking/signingAgent', () => ({
  startCryptoAgent: hear('signing agent starts'),
  stopCryptoAgent: hear('signing agent stops'),
}))
vi.mock('../support/supportCode', () => ({
  listenSupportCode: async () => hear('support code asked')(),
  stopSupportCode: hear('support code dropped'),
}))
vi.mock('../ozon/ozonStore', () => ({
  useOzonStore: () => ({ listen: hear('Ozon listens'), stop: hear('Ozon stops') }),
}))
vi.mock('../printing/printJobService', () => ({
  startPrintJobs: hear('print jobs start'),
  stopPrintJobs: hear('print jobs stop'),
}))
vi.mock('../marking/fias', () => ({ syncFias: hear('place of activity sent') }))
vi.mock('../queue/sendQueue', () => ({ queueCount: () => waiting.count }))
vi.mock('../queue/flush', () => ({
  flushSendQueue: async () => {
    heard.push('send queue flushed')
    return { sent: waiting.count, failed: 0 }
  },
}))

let remove: () => void = () => {}

beforeEach(() => {
  setActivePinia(createPinia())
  heard.length = 0
  remove = installConnectionWatchers({ afterConnect: hear('identification'), retry: () => {} })
})
afterEach(() => remove())

async function connection(up: boolean): Promise<void> {
  useSocketStore().setConnected(up)
  await nextTick()
  await Promise.resolve()
}

const STARTS = [
  'identification',
  'withdrawal listeners',
  'signing agent starts',
  'support code asked',
  'Ozon listens',
  'print jobs start',
  'place of activity sent',
]
const STOPS = ['signing agent stops', 'support code dropped', 'Ozon stops', 'print jobs stop']

describe('the services run with the connection', () => {
  it.each([
    ['an empty send queue is left alone', 0, STARTS],
    ['a waiting send queue goes out last', 2, [...STARTS, 'send queue flushed']],
  ])('%s', async (_what, queued, starts) => {
    waiting.count = queued
    await connection(true)
    expect(heard).toEqual(starts)
    heard.length = 0
    await connection(false)
    expect(heard).toEqual(STOPS)
    heard.length = 0
    await connection(true)
    expect(heard).toEqual(starts)
  })

  it('starts nothing once the watchers are removed', async () => {
    remove()
    await connection(true)
    await connection(false)
    expect(heard).toEqual([])
  })
})
