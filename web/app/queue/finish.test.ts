// @vitest-environment happy-dom
// The two roads of one queued finish at once, the queue's send and the
// worker's "Повторить", against the stand-in service: in every order of the
// retry's record reaching the disk, the service's answer and a kill, the
// service gets the finish once, and the device shows what became of it.
import 'fake-indexeddb/auto'
import { beforeEach, describe, expect, it, vi } from 'vitest'
import { setCurrentAccount } from '../accounts/currentAccount'
import { connectTo, standInForFile, waitFor } from '../../test-support/standIn'
import { completedIds } from '../documents/completedDocs'
import * as durable from '../storage/durableStore'
import { restoreKeptRecords } from '../storage/keptRecords'
import { useSocketStore } from '../realtime'
import { finishDocument, type Finish, type FinishOutcome } from './finish'
import { flushSendQueue } from './flush'
import { finishesRestored } from './restoration'
import { readQueue, type NewQueueEntry } from './sendQueue'
import { sendingKeeper } from './finishRecord'

const service = await standInForFile()

type Answer = 'delivered' | 'refused' | 'taken' | 'never'
type Order = 'queue sends, record first' | 'queue sends, answer first' | 'retry sends'

// What the service answers; "never" loses the answer with its connection.
const answers: Record<Exclude<Answer, 'never'>, Record<string, unknown>> = {
  delivered: { accepted: true },
  refused: { errorCode: 'forbidden', error: 'forbidden' },
  // A refusal that can pass: sent again, it could be carried out.
  taken: { errorCode: 'taken', error: 'taken', collector: 'Ольга' },
}

interface Shown {
  retry: FinishOutcome['kind']
  queue: string
  completed: boolean
  /** Sends by the two roads together. */
  sent: number
}

// The retry's own outcome, and the device after the two roads.
const shown: Record<Answer, Shown> = {
  delivered: { retry: 'delivered', queue: 'gone', completed: true, sent: 1 },
  refused: { retry: 'refused', queue: 'refused', completed: false, sent: 1 },
  taken: { retry: 'refused', queue: 'refused', completed: false, sent: 1 },
  never: { retry: 'queued', queue: 'queued', completed: true, sent: 1 },
}

// The queue's send had ended without an answer before the retry came to
// send: the retry is a new try of the same finish, on the connection back.
const shownOf = (order: Order, kind: Answer): Shown =>
  order === 'queue sends, answer first' && kind === 'never'
    ? { retry: 'delivered', queue: 'gone', completed: true, sent: 2 }
    : shown[kind]

const sends = () => service.received().filter((m) => m.c === 'completeDocument').length

const queueShows = () => {
  const left = readQueue()
  return left.length === 0 ? 'gone' : left[0]!.refused ? 'refused' : 'queued'
}

let time = 5000

function finishOf(): Finish {
  const entry: NewQueueEntry = {
    documentId: 'a',
    documentNumber: 'A',
    documentType: 'order',
    items: [{ positionId: 'p1', quantity: 1, marks: [] }],
    // Each case its own finish: the records live as long as the page.
    timeline: { startedAt: 1, completedAt: (time += 1) },
    role: 'collector',
    markIdentities: [],
  }
  const summary = { type: 'order', number: 'A', counterparty: '', date: '', positions: 1 }
  return { entry, by: 'Иван', summary, role: 'collector' }
}

/** Holds the next write of the record on its way until released. */
function holdRecordWrite(): { release: () => void; landed: Promise<void> } {
  const write = durable.durableWrite
  let release = () => {}
  let landed!: () => void
  const done = new Promise<void>((resolve) => (landed = resolve))
  const spy = vi.spyOn(durable, 'durableWrite').mockImplementation((key, value) => {
    if (key !== 'sending:a') return write(key, value)
    spy.mockRestore()
    return new Promise<boolean>((resolve) => {
      release = () =>
        void write(key, value).then((ok) => {
          resolve(ok)
          landed()
        })
    })
  })
  return { release: () => release(), landed: done }
}

async function answer(kind: Answer): Promise<void> {
  if (kind === 'never') service.disconnect()
  else service.push('completeDocument.result', answers[kind])
}

// Lets every promise the last step settled run on.
const settleDown = () => new Promise((resolve) => setTimeout(resolve, 50))

async function connect(): Promise<void> {
  const token = await connectTo(service)
  localStorage.setItem(
    'vn_accounts',
    JSON.stringify([{ id: 'acc', addedAt: 1, name: 'Иван', pin: '', deviceJwt: token, refreshToken: '' }]),
  )
  setCurrentAccount({ id: 'acc', name: 'Иван' })
}

/** A kill: localStorage loses what it had, the durable copies come back at the next start. */
async function killAndStart(): Promise<void> {
  const accounts = localStorage.getItem('vn_accounts')!
  localStorage.clear()
  localStorage.setItem('vn_accounts', accounts)
  setCurrentAccount({ id: 'acc', name: 'Иван' })
  await restoreKeptRecords([sendingKeeper])
  await finishesRestored()
}

beforeEach(async () => {
  localStorage.clear()
  indexedDB.deleteDatabase('varnoket_durable')
  durable.closeDurableStore()
  await restoreKeptRecords([sendingKeeper])
  await finishesRestored()
  await connect()
})

const orders: Order[] = ['queue sends, record first', 'queue sends, answer first', 'retry sends']
const cases = orders.flatMap((order) =>
  (['delivered', 'refused', 'taken', 'never'] as const).flatMap((kind) =>
    [false, true].map((kill) => ({ order, kind, kill })),
  ),
)

describe('the queue and the retry of one finish', () => {
  it.each(cases)('$order, answered $kind, killed after: $kill', async ({ order, kind, kill }) => {
    const finish = finishOf()
    // The worker's finish was queued offline; the dialog offers "Повторить".
    service.setOffline(true)
    await waitFor(() => !useSocketStore().isConnected, 'the connection down')
    expect((await finishDocument(finish, false)).kind).toBe('queued')
    service.setOffline(false)
    await waitFor(() => useSocketStore().isConnected, 'the connection back')
    // The service takes the finish and answers only when told.
    service.script('completeDocument', [{ drop: true }])
    const hold = holdRecordWrite()
    let flushed: Promise<unknown>
    let retried: Promise<FinishOutcome>
    if (order === 'retry sends') {
      retried = finishDocument(finish, true)
      hold.release()
      await waitFor(() => sends() === 1, 'the retry sent')
      flushed = flushSendQueue()
      await settleDown()
      await answer(kind)
    } else {
      flushed = flushSendQueue()
      await waitFor(() => sends() === 1, 'the queue sent')
      retried = finishDocument(finish, true)
      if (order === 'queue sends, record first') {
        hold.release()
        await hold.landed
        await settleDown()
        await answer(kind)
      } else {
        // The queue's outcome cannot be written down before the record it
        // lets go of: it waits for the retry's write.
        await answer(kind)
        if (kind === 'never') await waitFor(() => useSocketStore().isConnected, 'the connection back')
        await settleDown()
        hold.release()
      }
    }
    await flushed
    const want = shownOf(order, kind)
    expect((await retried).kind).toBe(want.retry)
    await sendingKeeper.settled()
    expect(sends(), 'sent by the two roads').toBe(want.sent)
    if (kill) await killAndStart()
    expect(queueShows()).toBe(want.queue)
    expect(completedIds().has('a')).toBe(want.completed)
    // Nothing left on its way to be queued again at the next start.
    expect(await durable.durableEntries('sending:')).toEqual([])

    // The connection back and the queue gone through: only a finish whose
    // answer never came goes again, as the same finish.
    if (!useSocketStore().isConnected)
      await waitFor(() => useSocketStore().isConnected, 'the connection back')
    await flushSendQueue()
    expect(sends()).toBe(kind === 'never' ? 2 : 1)
    expect(queueShows()).toBe(kind === 'delivered' || kind === 'never' ? 'gone' : 'refused')
    const times = service
      .received()
      .filter((m) => m.c === 'completeDocument')
      .map((m) => (m.p.timeline as { completedAt?: number }).completedAt)
    expect(new Set(times)).toEqual(new Set([finish.entry.timeline.completedAt]))
  })
})
