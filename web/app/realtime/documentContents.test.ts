// @vitest-environment node
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest'
import { ContentsError, fetchDocumentProducts, pictureUrl, readPosition } from './documentContents'
import type { RealtimeHooks } from './hooks'
import { connectTo, freshState, roundTrip, startService, type StandInService } from './testSupport'

let service: StandInService
let calls: Record<string, unknown[][]>
let known = 0

function recordingHooks(): Partial<RealtimeHooks> {
  const record =
    (name: string) =>
    (...args: unknown[]) => {
      ;(calls[name] ??= []).push(args)
    }
  return {
    webOrigin: () => 'https://web.example',
    knownPositionCount: () => known,
    cachePositions: record('cache'),
    setCurrentPositions: record('current'),
    updateCurrentDocument: record('update'),
  }
}

beforeAll(async () => {
  service = await startService()
})
afterAll(() => service.close())
beforeEach(async () => {
  freshState()
  calls = {}
  known = 0
  await connectTo(service, recordingHooks())
})
afterEach(() => {
  freshState()
  service.reset()
})

describe('reading a position', () => {
  it('maps the service item and leaves out what is absent', () => {
    expect(
      readPosition({ id: 'i', name: 'N', code: 'C', quantity: 3, article: ' A ', markable: true }, ''),
    ).toEqual({
      assortmentId: 'i',
      name: 'N',
      code: 'C',
      article: 'A',
      barcodes: [],
      required: 3,
      checked: 0,
      cell: '',
      status: 'pending',
      markable: true,
    })
    const full = readPosition(
      {
        id: 'i',
        barcodes: ['1'],
        cell: 'B-2',
        article: '  ',
        collectedQuantity: 2,
        checkedQuantity: 1,
        collectorShortfall: { reason: 'r' },
      },
      '',
    )
    expect(full).toMatchObject({ barcodes: ['1'], cell: 'B-2', collectedQuantity: 2, checkedQuantity: 1 })
    expect(full).not.toHaveProperty('article')
    expect(full.collectorShortfall).toEqual({ reason: 'r' })
  })

  it.each([
    [{ imageUrl: ' https://img.example/a.png ' }, 'https://img.example/a.png'],
    [{ imageUrl: ' ', image_url: '/p/b.png' }, 'https://web.example/p/b.png'],
    [{ photo_url: 'data:image/png;base64,AA' }, 'data:image/png;base64,AA'],
    [{ image: 'javascript:alert(1)' }, undefined],
    [{ photoUrl: 'ftp://files.example/c.png' }, undefined],
    [{}, undefined],
  ])('picture link of %j is %s', (item, url) => {
    expect(pictureUrl(item, 'https://web.example')).toBe(url)
  })
})

describe('document contents', () => {
  it('gathers the pages, caches them and makes them the open document positions', async () => {
    const positions = await fetchDocumentProducts({ documentId: 'order-1', type: 'customerorder' })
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
    const positions = await fetchDocumentProducts({ documentId: 'd', type: 't' })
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
    await fetchDocumentProducts({ documentId: 'd', type: 't' })
    await fetchDocumentProducts({ documentId: 'd', type: 't', silent: true })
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
    const error = await fetchDocumentProducts({ documentId: 'd', type: 't' }).catch((e: unknown) => e)
    expect(error).toMatchObject({ message: text, name })
    expect(calls.cache).toBeUndefined()
  })

  it('an error page fails with its text and keeps what arrived', async () => {
    service.script('subscribeDocument', [
      { pages: [{ items: [{ id: 'a' }], final: false }, { error: 'Документ удалён' }] },
    ])
    const error = await fetchDocumentProducts({ documentId: 'd', type: 't' }).catch((e: unknown) => e)
    expect(error).toBeInstanceOf(ContentsError)
    expect(error).toMatchObject({ message: 'Документ удалён' })
    expect((error as ContentsError).partialItems.map((p) => p.assortmentId)).toEqual(['a'])
  })
})

describe('contents page timer', () => {
  it('a page of another document does not extend the timer', async () => {
    service.script('subscribeDocument', [{ drop: true }])
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] })
    try {
      const result = fetchDocumentProducts({ documentId: 'd', type: 't' }).catch((e: unknown) => e)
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
