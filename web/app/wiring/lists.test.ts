// @vitest-environment happy-dom
// What the list domain plugs into others: room for the send queue when the
// storage is full.
import 'fake-indexeddb/auto'
import { createPinia, setActivePinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import type { DocumentPosition } from '../documents/records'
import { closeDurableStore } from '../storage/durableStore'
import { enqueueDocument, readQueue } from '../queue/sendQueue'
import { resetAllHooks } from '../hooks/registry'
import { writeCachedDocument } from '../documents/dataCache'
import { installLists } from './lists'
import { SmallStorage } from '../../test-support/smallStorage'

let storage: SmallStorage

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
  installLists()
})
afterEach(async () => {
  await closeDurableStore()
  resetAllHooks()
  vi.unstubAllGlobals()
  vi.restoreAllMocks()
})

describe('list domain hooks', () => {
  it('a queue write that finds the storage full gets the cached documents’ room', async () => {
    for (let i = 0; i < 5; i++) writeCachedDocument(`d${i}`, [position('a'), position('b')])
    const used = [...storage.items].reduce((n, [k, v]) => n + k.length + v.length, 0)
    storage.quota = used + 50
    const saved = await enqueueDocument({
      documentId: 'x1',
      documentNumber: 'X1',
      documentType: 'order',
      items: [{ positionId: 'p1', quantity: 1, marks: [] }],
      timeline: { startedAt: 1 },
      markIdentities: [],
    })
    expect(saved).toBe(true)
    expect(readQueue().map((e) => e.documentId)).toEqual(['x1'])
    expect([...storage.items.keys()].filter((k) => k.startsWith('vn_cache:doc:'))).toEqual([])
  })
})
