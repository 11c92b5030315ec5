// @vitest-environment happy-dom
// A full storage: the send queue takes the cached documents' room before it
// gives up a finished document.
import 'fake-indexeddb/auto'
import { createPinia, setActivePinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import type { DocumentPosition } from '../documents/records'
import { closeDurableStore } from '../storage/durableStore'
import { enqueueDocument, readQueue, type NewQueueEntry } from './sendQueue'
import { writeCachedDocument } from '../documents/dataCache'
import { SmallStorage } from '../../test-support/smallStorage'

let storage: SmallStorage

const finished: NewQueueEntry = {
  documentId: 'x1',
  documentNumber: 'X1',
  documentType: 'order',
  items: [{ positionId: 'p1', quantity: 1, marks: [] }],
  timeline: { startedAt: 1 },
  markIdentities: [],
}

const position = (id: string): DocumentPosition => ({
  assortmentId: id,
  name: 'Товар',
  code: '',
  barcodes: [],
  required: 1,
  checked: 0,
  cell: '',
  status: 'pending',
  markable: false,
})

beforeEach(() => {
  storage = new SmallStorage()
  vi.stubGlobal('localStorage', storage)
  vi.spyOn(console, 'warn').mockImplementation(() => {})
  setActivePinia(createPinia())
})
afterEach(async () => {
  await closeDurableStore()
  vi.unstubAllGlobals()
  vi.restoreAllMocks()
})

describe('a full storage', () => {
  it('a queue write that finds the storage full gets the cached documents’ room', async () => {
    for (let i = 0; i < 5; i++) writeCachedDocument(`d${i}`, [position('a'), position('b')])
    const used = [...storage.items].reduce((n, [k, v]) => n + k.length + v.length, 0)
    storage.quota = used + 50
    expect(await enqueueDocument(finished)).toBe(true)
    expect(readQueue().map((e) => e.documentId)).toEqual(['x1'])
    expect([...storage.items.keys()].filter((k) => k.startsWith('vn_cache:doc:'))).toEqual([])
  })
  it('a queue that does not fit even then is not saved', async () => {
    writeCachedDocument('d0', [position('a')])
    storage.quota = 10
    expect(await enqueueDocument(finished)).toBe(false)
    expect(readQueue()).toEqual([])
  })
})
