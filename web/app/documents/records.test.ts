import { createPinia, setActivePinia } from 'pinia'
import { beforeEach, describe, expect, it } from 'vitest'
import { markCompleted } from './completedDocs'
import { useDocumentStore } from './documentStore'
import {
  ozonPostingOf,
  pictureUrl,
  positionStatus,
  readPosition,
  toFoundDocument,
  toListDocument,
  type DocumentPosition,
  type StockDocument,
} from './records'

beforeEach(() => {
  localStorage.clear()
  setActivePinia(createPinia())
})

describe('position status', () => {
  it.each([
    [0, 0, 'pending'],
    [0, 3, 'pending'],
    [1, 3, 'partial'],
    [3, 3, 'done'],
    [4, 3, 'excess'],
    [1, 0, 'excess'],
  ])('checked %i of %i is %s', (checked, required, status) => {
    expect(positionStatus(checked, required)).toBe(status)
  })
})

describe('list documents', () => {
  it.each([
    ['awaiting_packaging', 'pending'],
    ['completed', 'completed'],
    ['in_progress', 'in_progress'],
    ['cancelled', 'pending'],
  ])('an Ozon posting with status %s reads as %s', (sent, status) => {
    const doc = toListDocument({ id: 'ozon:77:123-1', type: 'shipment', source: 'ozon', status: sent })
    expect(doc).toMatchObject({
      status,
      ozonStatus: sent,
      totalPositions: 0,
      checkedPositions: 0,
      products: [],
    })
  })

  it('keeps the status of other documents, drops delivered products and ignores inherited keys', () => {
    const item = JSON.parse(
      '{"id":"d1","type":"order","status":"whatever","products":[{"id":"x"}],"totalPositions":4,"__proto__":{"number":"bad"}}',
    )
    const doc = toListDocument(item)
    expect(doc).toMatchObject({ status: 'whatever', products: [], totalPositions: 4, number: '' })
    expect(doc).not.toHaveProperty('ozonStatus')
  })

  it('takes the find fields off before normalising', () => {
    expect(toFoundDocument({ id: 'd', inFilter: false, stateName: 'Новый', status: 'pending' })).toEqual({
      doc: expect.not.objectContaining({ inFilter: expect.anything() }),
      inFilter: false,
      stateName: 'Новый',
    })
    expect(toFoundDocument({ id: 'd' })).toMatchObject({ inFilter: true, stateName: '' })
  })

  it('names the posting of an Ozon document', () => {
    const doc = toListDocument({ id: 'ozon:7:1', source: 'ozon', number: ' 55-1 ', status: 'x', clientId: 7 })
    expect(ozonPostingOf(doc)).toEqual({ postingNumber: '55-1', status: 'x', labelUrl: null, clientId: '7' })
    expect(ozonPostingOf(toListDocument({ id: 'd' }))).toBeNull()
  })
})

describe('positions', () => {
  it.each([
    [{ imageUrl: ' https://img.example/a.png ' }, 'https://img.example/a.png'],
    [{ imageUrl: ' ', image_url: '/p/b.png' }, 'https://web.example/p/b.png'],
    [{ image: 'p/c.png', photoUrl: 'https://x.example/other.png' }, 'https://web.example/p/c.png'],
    [
      {
        photo_url:
          'DATA:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==',
      },
      'DATA:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==',
    ],
    // A drawing from the service is never shown: only rasters of a known pixel size are.
    [{ imageUrl: 'data:image/svg+xml,%3Csvg width="100000" height="100000"%3E' }, undefined],
    [{ image: 'javascript:alert(1)' }, undefined],
    [{ photoUrl: 'ftp://files.example/c.png' }, undefined],
    // The label links' rule: https only, no user part.
    [{ imageUrl: 'http://img.example/a.png' }, undefined],
    [{ imageUrl: 'https://user:pass@img.example/a.png' }, undefined],
    [{ imageUrl: 'https://img.example@other.example/a.png' }, undefined],
    [{ image: 'data:text/html,<b>' }, undefined],
    [{}, undefined],
  ])('picture of %j is %s', (item, url) => {
    expect(pictureUrl(item, 'https://web.example')).toBe(url)
  })

  it.each([
    [{}, undefined],
    [{ markable: false }, false],
    [{ markable: true }, true],
    [{ markable: 'yes' }, undefined],
  ])('an item with %j is markable %s', (extra, markable) => {
    const position = readPosition({ id: 'i', quantity: 1, ...extra }, '')
    expect(position.markable).toBe(markable)
    expect(Object.hasOwn(position, 'markable')).toBe(markable !== undefined)
  })

  it('maps a contents item and leaves out what is absent', () => {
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
        checkedQuantity: '1',
        collectorShortfall: { reason: 'r' },
      },
      '',
    )
    expect(full).toMatchObject({
      barcodes: ['1'],
      cell: 'B-2',
      collectedQuantity: 2,
      collectorShortfall: { reason: 'r', comment: '' },
    })
    expect(full).not.toHaveProperty('article')
    expect(full).not.toHaveProperty('checkedQuantity')
  })
})

describe('texts from the service, cut where a reply is read', () => {
  const mega = 'עִבְרִית\u0591\u0592'.repeat(100_000)
  const cut = (limit: number) => expect.stringMatching(new RegExp(`^.{${limit - 1}}…$`, 's'))

  it('in a list row', () => {
    const row = toListDocument({
      id: mega,
      number: mega,
      counterparty: mega,
      warehouse: mega,
      storeTitle: mega,
      collector: { id: 'w', name: mega },
      totalPositions: 1e308,
      checkedPositions: -5,
    })
    expect(row).toMatchObject({
      id: cut(128),
      number: cut(128),
      counterparty: cut(255),
      warehouse: cut(255),
      storeTitle: cut(255),
      collector: { id: 'w', name: cut(255) },
      totalPositions: 0,
      checkedPositions: 0,
    })
  })

  it('in a position', () => {
    const position = readPosition(
      {
        id: 'i',
        name: mega,
        code: mega,
        article: mega,
        cell: mega,
        barcodes: Array.from({ length: 10_000 }, () => mega),
        quantity: 1,
        collectorShortfall: { reason: mega, comment: mega },
      },
      '',
    )
    expect(position).toMatchObject({
      name: cut(255),
      code: cut(128),
      article: cut(128),
      cell: cut(128),
      collectorShortfall: { reason: cut(255), comment: cut(1000) },
    })
    expect(position.barcodes).toHaveLength(100)
    expect(position.barcodes[0]).toEqual(cut(128))
  })
})

function doc(id: string, type: string, status = 'pending'): StockDocument {
  return toListDocument({ id, type, status })
}

describe('the document store', () => {
  it('replaces the documents of one type and keeps the others in their order', () => {
    const store = useDocumentStore()
    store.setDocuments([doc('r1', 'receiving'), doc('r2', 'receiving')])
    store.replaceTypeDocuments('order', [doc('o1', 'order'), doc('o2', 'order')])
    store.replaceTypeDocuments('shipment', [doc('s1', 'shipment')])
    store.replaceTypeDocuments('order', [doc('o3', 'order')])
    expect(store.documents.map((d) => d.id)).toEqual(['r1', 'r2', 's1', 'o3'])
  })

  it('shows a document finished here as completed while the service lags', async () => {
    await markCompleted('o2', 'Иван')
    const store = useDocumentStore()
    store.replaceTypeDocuments('order', [doc('o1', 'order'), doc('o2', 'order')])
    expect(store.documents.map((d) => d.status)).toEqual(['pending', 'completed'])
  })

  it('reset keeps the chosen type', () => {
    const store = useDocumentStore()
    store.selectedType = 'order'
    store.setDocuments([doc('o1', 'order')])
    store.setCurrentDocument(store.documents[0]!)
    store.reset()
    expect(store.documents).toEqual([])
    expect(store.currentDocument).toBeNull()
    expect(store.selectedType).toBe('order')
  })

  it('keeps the counters in step under any sequence of changes', () => {
    let seed = 7
    const random = (n: number) => {
      seed = (seed * 1103515245 + 12345) % 2 ** 31
      return seed % n
    }
    const store = useDocumentStore()
    for (let run = 0; run < 50; run++) {
      const positions: DocumentPosition[] = Array.from({ length: 1 + random(8) }, (_, i) =>
        readPosition({ id: `p${i}`, quantity: random(4) }, ''),
      )
      const open = doc(`d${run}`, 'order')
      store.setCurrentDocument(open)
      store.setCurrentPositions(open.id, positions)
      for (let step = 0; step < 30; step++) {
        const ids = open.products.map((p) => p.assortmentId)
        const id = ids.length ? ids[random(ids.length)]! : 'none'
        const op = random(4)
        if (op === 0) store.updateProductChecked(id, random(6))
        else if (op === 1) store.applyPositionQuantity(id, { required: random(5), checked: random(6) })
        else if (op === 2) {
          // As checking does: the quantities to count are the collected ones.
          for (const p of open.products) p.required = random(5)
          store.positionsRequiredChanged()
        } else if (random(4) === 0) store.removeProduct(id)
        const current = store.currentDocument!
        expect(current.totalPositions).toBe(current.products.length)
        expect(current.checkedPositions).toBe(
          current.products.filter((p) => p.status === 'done' || p.status === 'excess').length,
        )
        const toCount = current.products.filter((p) => p.required > 0)
        const done = toCount.filter((p) => p.checked >= p.required).length
        expect(store.progressOf(current.products)).toEqual({
          done,
          total: toCount.length,
          remaining: toCount.length - done,
        })
        for (const p of current.products) expect(p.status).toBe(positionStatus(p.checked, p.required))
      }
    }
  })

  it('a document opened with positions shows the counters they make, not the ones it came with', () => {
    const store = useDocumentStore()
    const open = doc('d', 'order')
    open.totalPositions = 12
    open.checkedPositions = 5
    open.products = [
      { ...readPosition({ id: 'a', quantity: 2 }, ''), checked: 2, status: 'done' },
      readPosition({ id: 'b', quantity: 1 }, ''),
    ]
    store.setCurrentDocument(open)
    expect(store.currentDocument).toMatchObject({ totalPositions: 2, checkedPositions: 1 })
    store.updateProductChecked('b', 1)
    expect(store.currentDocument).toMatchObject({ totalPositions: 2, checkedPositions: 2 })
  })

  it('counts a position checked past its quantity as checked', () => {
    const store = useDocumentStore()
    const open = doc('d', 'order')
    store.setCurrentDocument(open)
    store.setCurrentPositions('d', [readPosition({ id: 'a', quantity: 2 }, '')])
    store.updateProductChecked('a', 3)
    expect(store.currentDocument).toMatchObject({ checkedPositions: 1, products: [{ status: 'excess' }] })
  })
})
