// @vitest-environment node
import { createPinia, setActivePinia } from 'pinia'
import { beforeEach, describe, expect, it, vi } from 'vitest'
import { ContentsError, fetchDocumentProducts, type ContentsRequest } from './documentContents'
import { useDocumentStore } from './documentStore'
import { readPosition, type StockDocument } from './records'
import { connectTo, roundTrip, standInForFile } from '../../test-support/standIn'

// The cache keeps its copies in localStorage; here it only records them.
const cache = vi.hoisted(() => ({ writes: [] as [string, unknown[]][], held: new Map<string, number>() }))
vi.mock('./dataCache', () => ({
  readCachedDocument: (documentId: string) => {
    const held = cache.held.get(documentId)
    return held === undefined ? null : { cachedAt: 0, data: new Array(held).fill({}) }
  },
  writeCachedDocument: (documentId: string, positions: unknown[]) => {
    cache.writes.push([documentId, positions])
    return true
  },
}))

function fetchIds(request: Omit<ContentsRequest, 'readItem'>) {
  return fetchDocumentProducts({ ...request, readItem: (item) => readPosition(item, '') })
}

const ids = (positions: { assortmentId: string }[]) => positions.map((p) => p.assortmentId)

function openDocument(id: string, held = 0): StockDocument {
  const open = { id, products: Array.from({ length: held }, (_, i) => readPosition({ id: `p${i}` }, '')) }
  useDocumentStore().currentDocument = open as StockDocument
  return useDocumentStore().currentDocument!
}

const service = await standInForFile()
beforeEach(async () => {
  cache.writes = []
  cache.held.clear()
  setActivePinia(createPinia())
  await connectTo(service)
})

describe('document contents', () => {
  it('gathers the pages, caches them and makes them the open document positions', async () => {
    openDocument('order-1')
    const positions = await fetchIds({ documentId: 'order-1', type: 'customerorder' })
    expect(ids(positions)).toEqual(['item-1', 'item-2', 'item-3'])
    expect(cache.writes).toEqual([['order-1', positions]])
    expect(useDocumentStore().currentDocument?.products).toEqual(positions)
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
    expect(ids(positions)).toEqual(['y'])
  })

  it('updates the open document from a page stage unless silent', async () => {
    const page = {
      documentId: 'd',
      items: [{ id: 'y' }],
      stage: 'collected',
      collector: { id: 'c', name: 'Ира' },
    }
    service.script('subscribeDocument', [{ payload: page }, { payload: page }])
    const open = openDocument('d')
    await fetchIds({ documentId: 'd', type: 't' })
    expect(open).toMatchObject({ stage: 'collected', collector: { id: 'c', name: 'Ира' } })
    expect(ids(open.products)).toEqual(['y'])

    open.stage = 'new'
    open.products = []
    await fetchIds({ documentId: 'd', type: 't', silent: true })
    expect(open).toMatchObject({ stage: 'new', products: [] })
    expect(cache.writes).toHaveLength(2)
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
    openDocument('d', held)
    service.script('subscribeDocument', [{ payload: { documentId: 'd', ...page } }])
    const error = await fetchIds({ documentId: 'd', type: 't' }).catch((e: unknown) => e)
    expect(error).toMatchObject({ message: text, name })
    expect(cache.writes).toEqual([])
  })

  // What is held already: the cached copy for a background read, the open document's positions otherwise.
  it.each([
    ['a background read', true, 'Состав документа не пришел — работаем по тому, что уже загружено'],
    ['the open document', false, 'Состав документа не пришел. МойСклад ограничивает число запросов'],
  ])('an empty answer for %s counts what is held there', async (_name, silent, text) => {
    cache.held.set('d', 2)
    openDocument('d')
    openDocument('other', 3)
    service.script('subscribeDocument', [{ payload: { documentId: 'd', items: [], final: true } }])
    const error = await fetchIds({ documentId: 'd', type: 't', silent }).catch((e: unknown) => e)
    expect((error as Error).message.startsWith(text)).toBe(true)
  })

  // Read as counts only when they are numbers; anything else is left alone.
  it.each([
    { what: 'null', value: null, read: undefined },
    { what: 'missing', value: undefined, read: undefined },
    { what: 'a text', value: '2', read: undefined },
    { what: 'a number', value: 2, read: 2 },
  ])('a page whose total and reported quantities are $what loads', async ({ value, read }) => {
    const item = (id: string) => ({ id, quantity: 2, collectedQuantity: value, checkedQuantity: value })
    service.script('subscribeDocument', [{ payload: { items: [item('a'), item('b')], total: value } }])
    const positions = await fetchIds({ documentId: 'd', type: 't' })
    expect(ids(positions)).toEqual(['a', 'b'])
    for (const position of positions) {
      expect(position.collectedQuantity).toBe(read)
      expect(position.checkedQuantity).toBe(read)
    }
  })

  it('an error page fails with its text and keeps what arrived', async () => {
    service.script('subscribeDocument', [
      { pages: [{ items: [{ id: 'a' }], final: false }, { error: 'Документ удалён' }] },
    ])
    const error = await fetchIds({ documentId: 'd', type: 't' }).catch((e: unknown) => e)
    expect(error).toBeInstanceOf(ContentsError)
    expect(error).toMatchObject({ message: 'Документ удалён' })
    expect((error as ContentsError).partialItems).toMatchObject([{ assortmentId: 'a' }])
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

describe('quantities no warehouse holds', () => {
  it.each([
    ['-5', -5],
    ['1e308', 1e308],
    ['NaN', 'NaN'],
    ['null', null],
  ])(
    'refuse the document with a line naming the goods (%s), and nothing is cached',
    async (shown, quantity) => {
      service.script('subscribeDocument', [
        {
          pages: [
            {
              items: [
                { id: 'a', name: 'Гвозди', quantity: 2 },
                { id: 'b', name: 'Шурупы', quantity },
              ],
            },
          ],
        },
      ])
      const open = openDocument('d1', 2)
      const failure = await fetchIds({ documentId: 'd1', type: 'order' }).catch((e: unknown) => e)
      expect(failure).toBeInstanceOf(ContentsError)
      expect((failure as Error).message).toMatch(/^Сервис прислал неверное количество товара «Шурупы»: /)
      expect((failure as Error).message).toContain(
        shown === 'null' ? 'пусто' : shown === 'NaN' ? '«NaN»' : shown.replace('1e308', '1e+308'),
      )
      expect(cache.writes).toEqual([])
      expect(open.products).toHaveLength(2)
    },
  )
})
