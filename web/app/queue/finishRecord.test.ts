// @vitest-environment happy-dom
// A finish's outcome written down once: each outcome from each state, the
// durable writes in their order, what listeners hear, and nothing at all the
// second time.
import 'fake-indexeddb/auto'
import { createPinia, setActivePinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { setCurrentAccount } from '../accounts/currentAccount'
import { COMPLETED_KEY, completedIds } from '../documents/completedDocs'
import { useDocumentStore } from '../documents/documentStore'
import { toListDocument } from '../documents/records'
import { RefusalError } from '../realtime'
import * as durable from '../storage/durableStore'
import { restoreKeptRecords } from '../storage/keptRecords'
import { SCAN_STATE_PREFIX, loadScanState, saveScanState, scanStatesSettled } from '../workplace/scanState'
import {
  acknowledgeQueued,
  finishOnItsWay,
  noteSending,
  onSettled,
  queuedFinish,
  sendingKeeper,
  settle,
  type FinishRecord,
  type Settlement,
} from './finishRecord'
import { QUEUE_KEY, enqueueDocument, readQueue, type NewQueueEntry } from './sendQueue'
import { sendingOf } from './sendingRecord'

const SENDING = 'sending:a'
const SCAN = SCAN_STATE_PREFIX + 'a'

let time = 1000
const summary = { type: 'order', number: 'A', counterparty: '', date: '', positions: 1 }

function entry(): NewQueueEntry {
  return {
    documentId: 'a',
    documentNumber: 'A',
    documentType: 'order',
    items: [{ positionId: 'p1', quantity: 3, marks: ['m1'] }],
    // Each test its own finish: the records live as long as the page.
    timeline: { startedAt: 1, completedAt: (time += 1) },
    role: 'collector',
    markIdentities: [],
  }
}

type From = 'on its way' | 'queued by the worker' | 'queued at an earlier start' | 'delivered' | 'refused'

const refusal = new RefusalError('taken', { code: 'taken', message: 'taken', collector: 'Ольга' })
const outcomes: Record<Settlement['kind'], Settlement> = {
  queued: { kind: 'queued' },
  delivered: { kind: 'delivered', answer: { stage: 'checked' } },
  refused: { kind: 'refused', error: refusal },
}

/** A finish in the given state, its document open with progress saved. */
async function finishIn(from: From): Promise<FinishRecord> {
  const finish = entry()
  saveScanState('a', { checked: { p1: 2 }, marks: {} })
  await scanStatesSettled()
  if (from === 'queued at an earlier start') {
    // Cut off on its way and handed on by the start: queued, its mark not yet on disk.
    await noteSending({ entry: finish, by: 'Иван', summary, role: 'collector' })
    await enqueueDocument(finish)
    return queuedFinish(finish)
  }
  const record = await finishOnItsWay({ entry: finish, by: 'Иван', summary, role: 'collector' })
  if (from === 'queued by the worker') await settle(record, outcomes.queued)
  if (from === 'delivered') await settle(record, outcomes.delivered)
  if (from === 'refused') await settle(record, outcomes.refused)
  await scanStatesSettled()
  return record
}

const heard: string[] = []
onSettled((finish, outcome) => heard.push(`${finish.documentId} ${outcome.kind}`))

let writes: string[] = []

beforeEach(async () => {
  localStorage.clear()
  indexedDB.deleteDatabase('varnoket_durable')
  durable.closeDurableStore()
  setActivePinia(createPinia())
  setCurrentAccount({ id: 'acc', name: 'Иван' })
  await restoreKeptRecords([sendingKeeper])
  await sendingKeeper.restored()
  const store = useDocumentStore()
  store.replaceTypeDocuments('order', [
    toListDocument({ id: 'a', type: 'order', number: 'A', status: 'pending' }),
  ])
  store.setCurrentDocument(store.documents[0]!)
})
afterEach(() => {
  vi.restoreAllMocks()
})

async function settleWatched(record: FinishRecord, outcome: Settlement): Promise<boolean> {
  heard.length = 0
  writes = []
  const write = durable.durableWrite
  const drop = durable.durableDelete
  vi.spyOn(durable, 'durableWrite').mockImplementation((key, value) => {
    writes.push(key)
    return write(key, value)
  })
  vi.spyOn(durable, 'durableDelete').mockImplementation((key) => {
    writes.push(key)
    return drop(key)
  })
  const kept = await settle(record, outcome)
  await scanStatesSettled()
  vi.restoreAllMocks()
  return kept
}

describe('settling a finish', () => {
  it.each([
    // The queue and the mark hold it before its record on its way goes; its
    // progress stays until the worker has read that it was queued.
    ['on its way', 'queued', [QUEUE_KEY, COMPLETED_KEY, SENDING], 'queued', true, 'collected'],
    ['on its way', 'delivered', [COMPLETED_KEY, SCAN, SENDING], 'gone', true, 'checked'],
    ['on its way', 'refused', [SENDING], 'gone', false, null],
    // Marked when queued: the delivery clears the progress and lets the copy go.
    ['queued by the worker', 'delivered', [SCAN, QUEUE_KEY], 'gone', true, 'collected'],
    // Marked only now, from its record on its way, which goes after the mark.
    [
      'queued at an earlier start',
      'delivered',
      [COMPLETED_KEY, SCAN, QUEUE_KEY, SENDING],
      'gone',
      true,
      null,
    ],
    // Work again: refused in the queue, its counts and marks back from the copy.
    ['queued by the worker', 'refused', [QUEUE_KEY, COMPLETED_KEY, SCAN], 'refused', false, 'collected'],
    ['queued at an earlier start', 'refused', [SENDING, QUEUE_KEY, SCAN], 'refused', false, null],
  ] as const)('%s, then %s: writes %j', async (from, kind, written, queue, completed, stage) => {
    const record = await finishIn(from)
    expect(await settleWatched(record, outcomes[kind])).toBe(true)
    expect(new Set(writes)).toEqual(new Set(written))
    // The order that keeps a kill safe: what lets go comes last.
    expect(writes.filter((key) => key !== SCAN)).toEqual(written.filter((key) => key !== SCAN))
    expect(heard).toEqual([`a ${kind}`])
    expect(record.state).toBe(kind)
    const left = readQueue()
    expect(left.length === 0 ? 'gone' : left[0]!.refused ? 'refused' : 'queued').toBe(queue)
    expect(completedIds().has('a')).toBe(completed)
    expect(await sendingOf(record.entry)).toBeUndefined()
    const progress = loadScanState('a')
    // Refused on its way, the worker still holds the progress; refused in the queue, it comes from the copy.
    const back = from === 'on its way' ? { p1: 2 } : { p1: 3 }
    const kept = { refused: back, queued: { p1: 2 }, delivered: 'cleared' }[kind]
    expect(progress === null ? 'cleared' : progress.checked).toEqual(kept)
    expect(useDocumentStore().currentDocument?.stage ?? null).toBe(stage)

    // The same outcome again: nothing is written, nobody hears it.
    expect(await settleWatched(record, outcomes[kind])).toBe(true)
    expect(writes).toEqual([])
    expect(heard).toEqual([])
  })

  it.each(['delivered', 'refused'] as const)(
    'writes nothing for any outcome of a %s finish',
    async (from) => {
      const record = await finishIn(from)
      for (const outcome of Object.values(outcomes)) {
        expect(await settleWatched(record, outcome)).toBe(true)
        expect(writes).toEqual([])
        expect(heard).toEqual([])
        expect(record.state).toBe(from)
      }
    },
  )

  it('leaves a finish on its way, its record kept, when the queue cannot hold it durably', async () => {
    const record = await finishIn('on its way')
    const write = durable.durableWrite
    vi.spyOn(durable, 'durableWrite').mockImplementation((key, value) =>
      key === QUEUE_KEY ? Promise.resolve(false) : write(key, value),
    )
    heard.length = 0
    expect(await settle(record, outcomes.queued)).toBe(false)
    vi.restoreAllMocks()
    expect(record.state).toBe('on its way')
    expect(heard).toEqual([])
    expect(completedIds().has('a')).toBe(false)
    expect(await sendingOf(record.entry)).toBeDefined()
    expect(loadScanState('a')?.checked).toEqual({ p1: 2 })
    // The worker's retry gets through: settled as delivered, once.
    expect(await settleWatched(record, outcomes.delivered)).toBe(true)
    expect(heard).toEqual(['a delivered'])
    expect(completedIds().has('a')).toBe(true)
  })

  // The worker's "Понятно" after the queued note: the scans go then, unless
  // the queue's send was refused meanwhile and made the document work again.
  it.each([
    ['queued by the worker', 'cleared'],
    ['delivered', 'cleared'],
    ['refused', { p1: 2 }],
  ] as const)('the acknowledgement of a finish %s leaves its progress %j', async (from, left) => {
    const record = await finishIn(from)
    await acknowledgeQueued(record.entry)
    await scanStatesSettled()
    const progress = loadScanState('a')
    expect(progress === null ? 'cleared' : progress.checked).toEqual(left)
  })

  it('shares one record between the worker and the queue for the same finish', async () => {
    const record = await finishIn('queued by the worker')
    expect(queuedFinish(record.entry)).toBe(record)
    // Delivered by either road: the queue holding a copy again makes it queued anew.
    await settle(record, outcomes.delivered)
    await enqueueDocument(record.entry)
    const again = queuedFinish(record.entry)
    expect(again).not.toBe(record)
    expect(again.state).toBe('queued')
  })
})
