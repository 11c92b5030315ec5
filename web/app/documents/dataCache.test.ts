// The local data cache over a storage that fills up like a browser's.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import type { DocumentPosition, StockDocument } from './records'
import {
  CACHE_LIFETIME_MS,
  purgeDataCache,
  readCachedDocument,
  readCachedList,
  writeCachedDocument,
  writeCachedList,
} from './dataCache'
import { SmallStorage } from '../../test-support/smallStorage'

const DAY = 24 * 60 * 60 * 1000
let storage: SmallStorage

function position(id: string, extra: Partial<DocumentPosition> = {}): DocumentPosition {
  return {
    assortmentId: id,
    name: id,
    code: '',
    barcodes: [],
    required: 1,
    checked: 0,
    cell: '',
    status: 'pending',
    markable: false,
    ...extra,
  }
}

function document(id: string, extra: Partial<StockDocument> = {}): StockDocument {
  return {
    id,
    type: 'order',
    number: id,
    date: '2026-01-10',
    counterparty: '',
    warehouse: '',
    status: 'pending',
    totalPositions: 1,
    checkedPositions: 0,
    products: [],
    ...extra,
  }
}

/** Stores document entries written at the given times, as an earlier session would have. */
function seedDocuments(count: number, at: (i: number) => number) {
  for (let i = 0; i < count; i++)
    storage.items.set(
      `vn_cache:doc:shared:old-${i}`,
      JSON.stringify({ cachedAt: at(i), data: [position('p', { imageUrl: 'x'.repeat(20) })] }),
    )
}

const documentKeys = () => [...storage.items.keys()].filter((k) => k.startsWith('vn_cache:doc:')).sort()

beforeEach(() => {
  storage = new SmallStorage()
  vi.stubGlobal('localStorage', storage)
  vi.spyOn(console, 'warn').mockImplementation(() => {})
  vi.spyOn(console, 'log').mockImplementation(() => {})
})
afterEach(() => {
  vi.unstubAllGlobals()
  vi.restoreAllMocks()
})

describe('document entries', () => {
  it('a write among 25 entries leaves the 20 newest, the one just written among them', () => {
    const now = Date.now()
    seedDocuments(25, (i) => now - (i + 1) * 1000)
    expect(writeCachedDocument('fresh', [position('a')])).toBe(true)
    const keys = documentKeys()
    expect(keys).toHaveLength(20)
    expect(keys).toContain('vn_cache:doc:shared:fresh')
    // The oldest six went: old-19 … old-24.
    expect(keys).toContain('vn_cache:doc:shared:old-18')
    expect(keys).not.toContain('vn_cache:doc:shared:old-19')
  })

  it('keeps the entry just written even when older ones carry a later time', () => {
    seedDocuments(25, () => Date.now() + DAY)
    writeCachedDocument('fresh', [position('a')])
    expect(documentKeys()).toContain('vn_cache:doc:shared:fresh')
    expect(documentKeys()).toHaveLength(20)
  })

  it('a write with room for it reads no other cached document', () => {
    seedDocuments(19, (i) => Date.now() - i)
    const read = vi.spyOn(storage, 'getItem')
    writeCachedDocument('fresh', [position('a')])
    expect(read.mock.calls.map(([key]) => key).filter((k) => k.includes(':old-'))).toEqual([])
    expect(documentKeys()).toHaveLength(20)
  })

  it('orders entries written in another field order, or unreadable, by what they hold', () => {
    const now = Date.now()
    seedDocuments(20, (i) => now - 10_000 - i)
    storage.items.set('vn_cache:doc:shared:other-order', JSON.stringify({ data: [], cachedAt: now - 1 }))
    storage.items.set('vn_cache:doc:shared:damaged', '{"cachedAt":')
    writeCachedDocument('fresh', [position('a')])
    const keys = documentKeys()
    expect(keys).toContain('vn_cache:doc:shared:other-order')
    expect(keys).not.toContain('vn_cache:doc:shared:damaged')
    expect(keys).not.toContain('vn_cache:doc:shared:old-18')
    expect(keys).toHaveLength(20)
  })

  it('keeps no scan progress and no inline pictures', () => {
    writeCachedDocument('d1', [
      position('a', { checked: 3, status: 'excess', imageUrl: 'data:image/png;base64,AAAA' }),
      position('b', { imageUrl: 'https://files.example/b.png' }),
    ])
    const [a, b] = readCachedDocument('d1')!.data
    expect(a).toMatchObject({ checked: 0, status: 'pending' })
    expect(a).not.toHaveProperty('imageUrl')
    expect(b!.imageUrl).toBe('https://files.example/b.png')
  })
})

describe('a full storage', () => {
  const used = () => [...storage.items].reduce((n, [k, v]) => n + k.length + v.length, 0)
  const big = Array.from({ length: 40 }, (_, i) => position(`p${i}`))
  const bigSize =
    'vn_cache:doc:shared:fresh'.length + JSON.stringify({ cachedAt: Date.now(), data: big }).length

  it.each([
    // Fits once the five oldest entries are gone, not before.
    {
      name: 'eviction to the 10 newest makes room',
      room: (entry: number) => bigSize - 2 * entry,
      written: true,
    },
    { name: 'still full after eviction: the write is given up', room: () => 0, written: false },
  ])('$name', ({ room, written }) => {
    const now = Date.now()
    seedDocuments(15, (i) => now - (i + 1) * 1000)
    const entry = used() / 15
    expect(bigSize).toBeGreaterThan(5 * entry)
    storage.quota = used() + room(entry)
    expect(writeCachedDocument('fresh', big)).toBe(written)
    expect(console.warn).toHaveBeenCalledWith('[dataCache] квота переполнена, вытесняю старые записи')
    const keys = documentKeys()
    expect(keys).toContain('vn_cache:doc:shared:old-9')
    expect(keys).not.toContain('vn_cache:doc:shared:old-10')
    if (written) {
      expect(keys).toContain('vn_cache:doc:shared:fresh')
      expect(keys).toHaveLength(11)
    } else {
      expect(keys).toHaveLength(10)
      expect(console.warn).toHaveBeenCalledWith(
        '[dataCache] не удалось сохранить даже после вытеснения:',
        expect.objectContaining({ name: 'QuotaExceededError' }),
      )
    }
  })

  it('a list write also evicts documents and is retried once', () => {
    seedDocuments(12, (i) => Date.now() - i)
    storage.quota = [...storage.items].reduce((n, [k, v]) => n + k.length + v.length, 0) + 10
    const setItem = vi.spyOn(storage, 'setItem')
    expect(writeCachedList('order', [document('d1')])).toBe(true)
    expect(setItem).toHaveBeenCalledTimes(2)
    expect(documentKeys()).toHaveLength(10)
  })
})

describe('lists', () => {
  it('keeps the first 500 rows, without contents and without the unconfirmed mark', () => {
    const rows = Array.from({ length: 520 }, (_, i) =>
      document(`d${i}`, { unconfirmed: true, products: [position('a')] }),
    )
    writeCachedList('order', rows)
    const cached = readCachedList('order')!.data
    expect(cached).toHaveLength(500)
    expect(cached[499]!.id).toBe('d499')
    expect(cached[0]).not.toHaveProperty('unconfirmed')
    expect(cached[0]!.products).toEqual([])
  })

  it('belongs to the current account', () => {
    writeCachedList('order', [document('d1')])
    localStorage.setItem('vn_current_account', JSON.stringify({ id: 'acc-2', name: '' }))
    expect(readCachedList('order')).toBeNull()
    expect(storage.items.has('vn_cache:list:shared:order')).toBe(true)
  })
})

describe('reading and purging', () => {
  it.each([
    {
      name: 'older than 7 days',
      text: JSON.stringify({ cachedAt: Date.now() - CACHE_LIFETIME_MS - 1, data: [] }),
    },
    { name: 'unreadable JSON', text: '{"cachedAt":' },
    { name: 'without a time', text: JSON.stringify({ data: [] }) },
  ])('an entry $name counts as missing', ({ text }) => {
    storage.items.set('vn_cache:list:shared:order', text)
    expect(readCachedList('order')).toBeNull()
  })

  it('an expired entry is removed when read', () => {
    storage.items.set(
      'vn_cache:doc:shared:d1',
      JSON.stringify({ cachedAt: Date.now() - 8 * DAY, data: [position('a')] }),
    )
    expect(readCachedDocument('d1')).toBeNull()
    expect(storage.items.size).toBe(0)
  })

  it('a storage that refuses reads gives nothing and throws nothing', () => {
    writeCachedList('order', [document('d1')])
    storage.failReads = true
    expect(readCachedList('order')).toBeNull()
  })

  it('the start-up purge removes legacy, expired and surplus entries and logs the count', () => {
    const fresh = JSON.stringify({ cachedAt: Date.now(), data: [] })
    storage.items.set('vn_cache:list:order', fresh)
    storage.items.set('vn_cache:doc:d9', fresh)
    storage.items.set('vn_cache:list:shared:order', fresh)
    storage.items.set(
      'vn_cache:list:acc:shipment',
      JSON.stringify({ cachedAt: Date.now() - 8 * DAY, data: [] }),
    )
    storage.items.set('vn_other', 'kept')
    seedDocuments(22, (i) => Date.now() - i)
    expect(purgeDataCache()).toBe(5)
    expect(console.log).toHaveBeenCalledWith('[dataCache] удалено записей: 5')
    expect(storage.items.has('vn_cache:list:shared:order')).toBe(true)
    expect(storage.items.has('vn_other')).toBe(true)
    expect(documentKeys()).toHaveLength(20)
  })

  it('the start-up purge dates entries from their heads, and a damaged tail still reads as missing', () => {
    storage.items.set('vn_cache:doc:shared:torn', `{"cachedAt":${Date.now()},"data":[{"assortmentId"`)
    storage.items.set('vn_cache:doc:shared:headless', '{"data":[')
    expect(purgeDataCache()).toBe(1)
    expect(documentKeys()).toEqual(['vn_cache:doc:shared:torn'])
    expect(readCachedDocument('torn')).toBeNull()
    writeCachedDocument('torn', [position('a')])
    expect(readCachedDocument('torn')!.data).toHaveLength(1)
  })
})
