// @vitest-environment node
import { beforeEach, describe, expect, it, vi } from 'vitest'
import { ContentsError, fetchDocumentProducts, type ContentsRequest } from './documentContents'
import { configureContents, resetContentsHooks, type ContentsHooks } from './contentsHooks'
import { connectTo, roundTrip, standInForFile } from '../../test-support/standIn'

// The layer hands each answer item to the caller's reader; ids are enough here.
function fetchIds(request: Omit<ContentsRequest<{ assortmentId: string }>, 'readItem'>) {
  return fetchDocumentProducts({ ...request, readItem: (item) => ({ assortmentId: String(item.id) }) })
}
let calls: Record<string, unknown[][]>
let known = 0

function recordingHooks(): ContentsHooks {
  const record =
    (name: string) =>
    (...args: unknown[]) => {
      ;(calls[name] ??= []).push(args)
    }
  return {
    knownPositionCount: () => known,
    cachePositions: record('cache'),
    setCurrentPositions: record('current'),
    updateCurrentDocument: record('update'),
  }
}

const service = await standInForFile()
beforeEach(async () => {
  calls = {}
  known = 0
  resetContentsHooks()
  configureContents(recordingHooks())
  await connectTo(service)
})

describe('document contents', () => {
  it('gathers the pages, caches them and makes them the open document positions', async () => {
    const positions = await fetchIds({ documentId: 'order-1', type: 'customerorder' })
    expect(positions.map((p) => p.assortmentId)).toEqual(['item-1', 'item-2', 'item-3'])
    expect(calls.cache).toEqual([['order-1', positions]])
    expect(calls.current).toEqual([['order-1', positions]])
    expect(service.received()[0]).toEqual({
      c: 'subscribeDocument',
      p: { documentId: 'order-1', type: 'customerorder' },
      r: 4,
    })
  })

  it('skips pages of another document', async () => {
    service.script('subscribeDocument', [
      {
        pages: [
          { documentId: 'other', items: [{ id: 'x' }], final: true },
          { documentId: 'd', items: [{ id: 'y' }], final: true },
        ],
      },
    ])
    const positions = await fetchIds({ documentId: 'd', type: 't' })
    expect(positions.map((p) => p.assortmentId)).toEqual(['y'])
  })

  it('updates the open document from a page stage unless silent', async () => {
    const page = {
      documentId: 'd',
      items: [{ id: 'y' }],
      stage: 'collected',
      collector: { id: 'c', name: 'Ира' },
    }
    service.script('subscribeDocument', [{ payload: page }, { payload: page }])
    await fetchIds({ documentId: 'd', type: 't' })
    await fetchIds({ documentId: 'd', type: 't', silent: true })
    expect(calls.update).toEqual([['d', { stage: 'collected', collector: { id: 'c', name: 'Ира' } }]])
    expect(calls.current).toHaveLength(1)
    expect(calls.cache).toHaveLength(2)
  })

  it.each([
    [
      0,
      { items: [], final: true },
      'Состав документа не пришел. МойСклад ограничивает число запросов — попробуйте открыть документ еще раз через минуту',
      'EmptyAnswer',
    ],
    [
      4,
      { items: [] },
      'Состав документа не пришел — работаем по тому, что уже загружено. Обновите через минуту: МойСклад ограничивает число запросов',
      'EmptyAnswer',
    ],
    [
      0,
      { items: [{ id: 'a' }], total: 3 },
      'Товары документа загрузились не полностью: 1 из 3. Откройте документ заново — собирать по неполному списку нельзя.',
      'Error',
    ],
  ])('with %i positions known, the last page %j fails', async (held, page, text, name) => {
    known = held
    service.script('subscribeDocument', [{ payload: { documentId: 'd', ...page } }])
    const error = await fetchIds({ documentId: 'd', type: 't' }).catch((e: unknown) => e)
    expect(error).toMatchObject({ message: text, name })
    expect(calls.cache).toBeUndefined()
  })

  it('an error page fails with its text and keeps what arrived', async () => {
    service.script('subscribeDocument', [
      { pages: [{ items: [{ id: 'a' }], final: false }, { error: 'Документ удалён' }] },
    ])
    const error = await fetchIds({ documentId: 'd', type: 't' }).catch((e: unknown) => e)
    expect(error).toBeInstanceOf(ContentsError)
    expect(error).toMatchObject({ message: 'Документ удалён' })
    expect((error as ContentsError).partialItems).toEqual([{ assortmentId: 'a' }])
  })
})

describe('contents page timer', () => {
  it('a page of another document does not extend the timer', async () => {
    service.script('subscribeDocument', [{ drop: true }])
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] })
    try {
      const result = fetchIds({ documentId: 'd', type: 't' }).catch((e: unknown) => e)
      await vi.advanceTimersByTimeAsync(14000)
      service.push('subscribeDocument.result', { documentId: 'other', items: [{ id: 'x' }], final: false })
      await roundTrip(service)
      await vi.advanceTimersByTimeAsync(1000)
      expect(await result).toMatchObject({ message: 'timeout' })
    } finally {
      vi.useRealTimers()
    }
  })
})
