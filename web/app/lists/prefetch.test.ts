// @vitest-environment happy-dom
// The background fetch of contents against the stand-in: which documents,
// how far apart, and that leaving the list stops it.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import type { StockDocument } from '../documents/records'
import { connectTo, standInForFile, waitFor } from '../../test-support/standIn'
import { readCachedDocument, writeCachedDocument } from '../documents/dataCache'
import { cancelPrefetch, prefetchCandidates, prefetchContents } from './prefetch'

const service = await standInForFile()
beforeEach(async () => {
  localStorage.clear()
  await connectTo(service)
})
afterEach(() => {
  vi.useRealTimers()
  vi.restoreAllMocks()
})

function doc(id: string, status = 'pending'): StockDocument {
  return {
    id,
    type: 'order',
    number: id,
    date: '',
    counterparty: '',
    warehouse: '',
    status,
    totalPositions: 0,
    checkedPositions: 0,
    products: [],
  }
}

const item = (id: string) => [{ id: `${id}-p`, name: 'Товар', code: '1', quantity: 1 }]
const asked = () =>
  service
    .received()
    .filter((m) => m.c === 'subscribeDocument')
    .map((m) => m.p.documentId)

describe('which documents', () => {
  it('the first three not completed, unless cached within the hour', () => {
    const now = Date.now()
    vi.setSystemTime(now - 2 * 60 * 60 * 1000)
    writeCachedDocument('stale', [])
    vi.setSystemTime(now - 10 * 60 * 1000)
    writeCachedDocument('fresh', [])
    vi.useRealTimers()
    const list = [doc('done', 'completed'), doc('fresh'), doc('stale'), doc('a'), doc('b')]
    expect(prefetchCandidates(list, now).map((d) => d.id)).toEqual(['stale', 'a'])
    expect(prefetchCandidates([doc('a'), doc('b'), doc('c'), doc('d')], now).map((d) => d.id)).toEqual([
      'a',
      'b',
      'c',
    ])
  })
})

describe('fetching', () => {
  it('waits for idle time, fetches one at a time 3 s apart, keeps the copies and logs the count', async () => {
    service.setFixtures({ documents: { a: item('a'), b: item('b') } })
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] })
    const log = vi.spyOn(console, 'log')
    const done = prefetchContents([doc('a'), doc('b'), doc('missing', 'completed')])
    await vi.advanceTimersByTimeAsync(1400)
    expect(asked()).toEqual([])
    await vi.advanceTimersByTimeAsync(100)
    await waitFor(() => readCachedDocument('a') !== null, 'first copy')
    await vi.advanceTimersByTimeAsync(2900)
    expect(asked()).toEqual(['a'])
    await vi.advanceTimersByTimeAsync(100)
    await waitFor(() => readCachedDocument('b') !== null, 'second copy')
    await done
    expect(readCachedDocument('b')!.data.map((p) => p.assortmentId)).toEqual(['b-p'])
    expect(log).toHaveBeenCalledWith('[prefetch] докачано составов: 2 из 2')
  })

  it('stops when cancelled, and failures are not counted', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] })
    const log = vi.spyOn(console, 'log')
    const done = prefetchContents([doc('gone-1'), doc('gone-2')])
    await vi.advanceTimersByTimeAsync(1500)
    await waitFor(() => asked().length === 1, 'first request')
    cancelPrefetch()
    await vi.advanceTimersByTimeAsync(20000)
    await done
    expect(asked()).toEqual(['gone-1'])
    expect(log).not.toHaveBeenCalledWith(expect.stringContaining('[prefetch]'))
  })
})
