// @vitest-environment happy-dom
// The completed-documents memory and the send queue, flushed against the
// stand-in service over a real connection.
import 'fake-indexeddb/auto'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { setCurrentAccount } from '../accounts/currentAccount'
import { connectTo, freshState, standInForFile, waitFor } from '../../test-support/standIn'
import { completedIds, completedMap, markCompleted } from '../documents/completedDocs'
import { closeDurableStore, durableEntries, durableRead } from '../storage/durableStore'
import { noteSending, sendingKeeper } from './finishRecord'
import { markFinished } from './sendingRecord'
import { RestoreNotAnsweringError, earlierFinishTime, finishesRestored } from './restoration'
import { FIRST_SCREEN_WAIT_MS, RESTORE_GIVE_UP_MS, restoreKeptRecords } from '../storage/keptRecords'
import { loadScanState } from '../workplace/scanState'
import { setAnonJwt, useSocketStore } from '../realtime'
import { completeDocument } from '../documents/completeDocument'
import { finishDocument } from './finish'
import { FLUSH_RETRY_MS, flushSendQueue, flushSoon } from './flush'
import { enqueueDocument, readQueue, subscribeQueue, type NewQueueEntry } from './sendQueue'

const DAY = 24 * 60 * 60 * 1000

function entry(documentId: string, change: Partial<NewQueueEntry> = {}): NewQueueEntry {
  return {
    documentId,
    documentNumber: documentId.toUpperCase(),
    documentType: 'order',
    items: [{ positionId: 'p1', quantity: 1, marks: [] }],
    timeline: { startedAt: 1 },
    markIdentities: [],
    ...change,
  }
}

/** A fresh connection with the token of the saved account, which becomes the current one. */
async function connectAs(id: string): Promise<void> {
  freshState()
  const token = await connectTo(service)
  const saved = JSON.parse(localStorage.getItem('vn_accounts') ?? '[]') as { id: string }[]
  const account = { id, addedAt: 1, name: id, pin: '', deviceJwt: token, refreshToken: '' }
  localStorage.setItem('vn_accounts', JSON.stringify([...saved.filter((a) => a.id !== id), account]))
  setCurrentAccount({ id, name: id })
}

function completions(): string[] {
  return service
    .received()
    .filter((m) => m.c === 'completeDocument')
    .map((m) => String(m.p.documentId))
}

/** The start of the program: the kept finishes come back. */
async function restart(): Promise<void> {
  await restoreKeptRecords([sendingKeeper])
  await finishesRestored()
}

/** A kill: localStorage loses what it had not yet written (all but the saved account), then the start. */
async function restartAfterCrash(): Promise<void> {
  const accounts = localStorage.getItem('vn_accounts')!
  localStorage.clear()
  localStorage.setItem('vn_accounts', accounts)
  setCurrentAccount({ id: 'acc-1', name: 'Иван' })
  await restart()
}

const service = await standInForFile()
beforeEach(async () => {
  localStorage.clear()
  indexedDB.deleteDatabase('varnoket_durable')
  closeDurableStore()
  await restart()
  await connectAs('acc-1')
})
afterEach(() => {
  vi.useRealTimers()
})

describe('the completed-documents memory', () => {
  it('reads old bare numbers and forgets entries at three days', async () => {
    const now = Date.now()
    localStorage.setItem(
      'vn_completed_docs',
      JSON.stringify({
        old: now - DAY,
        fresh: { at: now - 3 * DAY + 60_000, by: '' },
        gone: { at: now - 3 * DAY, by: '' },
        bad: 'x',
      }),
    )
    expect([...completedIds(now)].sort()).toEqual(['fresh', 'old'])
    expect(completedMap(now).get('old')).toEqual({ at: now - DAY, by: '' })
  })

  it("shows only the current account's marks", async () => {
    await markCompleted('d1', ' Иван ', undefined, 'collector')
    setCurrentAccount({ id: 'acc-2', name: 'Ольга' })
    expect(completedIds().has('d1')).toBe(false)
    setCurrentAccount({ id: 'acc-1', name: 'Иван' })
    expect(completedMap().get('d1')).toMatchObject({ by: 'Иван', role: 'collector', account: 'acc-1' })
  })
})

describe('the send queue', () => {
  it('keeps one entry per document, the newest, with attempts from 0', async () => {
    await enqueueDocument(entry('a'))
    await flushSendQueue()
    service.setOffline(true)
    await enqueueDocument(entry('a', { boxes: 3 }))
    const [only] = readQueue()
    expect(readQueue()).toHaveLength(1)
    expect(only).toMatchObject({ documentId: 'a', boxes: 3, attempts: 0 })
  })

  it('sends in order and stops at the first failure that is not a refusal', async () => {
    service.script('completeDocument', [{ payload: { accepted: true } }, { drop: true }])
    for (const id of ['a', 'b', 'c']) await enqueueDocument(entry(id))
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] })
    const flushing = flushSendQueue()
    await waitFor(() => completions().length === 2, 'the second completion')
    await vi.advanceTimersByTimeAsync(16_000)
    expect(await flushing).toEqual({ sent: 1, failed: 1 })
    expect(completions()).toEqual(['a', 'b'])
    expect(readQueue().map((e) => [e.documentId, e.attempts, e.lastError ?? null])).toEqual([
      ['b', 1, 'timeout'],
      ['c', 0, null],
    ])
  })

  it('skips a refused entry for good and goes on with the next', async () => {
    service.script('completeDocument', [
      { payload: { errorCode: 'taken', error: 'taken', collector: 'Ольга' } },
    ])
    await enqueueDocument(entry('a'))
    await enqueueDocument(entry('b'))
    expect(await flushSendQueue()).toEqual({ sent: 1, failed: 1 })
    expect(readQueue()).toMatchObject([{ documentId: 'a', refused: true, attempts: 1 }])
    expect(await flushSendQueue()).toEqual({ sent: 0, failed: 0 })
    expect(completions()).toEqual(['a', 'b'])
  })

  it('gives a refused document its scans back and takes it off the collected ones', async () => {
    service.script('completeDocument', [
      { payload: { errorCode: 'wrong-stage', error: 'stage', stage: 'checked' } },
    ])
    await enqueueDocument(entry('a', { items: [{ positionId: 'p1', quantity: 2, marks: ['m1', 'm2'] }] }))
    await markCompleted('a', 'Иван')
    await flushSendQueue()
    expect(completedIds().has('a')).toBe(false)
    expect(loadScanState('a')).toMatchObject({ checked: { p1: 2 }, marks: { p1: ['m1', 'm2'] } })
  })

  it('drops entries older than 30 days unsent', async () => {
    const now = Date.now()
    const stored = (id: string, age: number) => ({
      ...entry(id),
      id: `${id}-1`,
      queuedAt: now - age,
      attempts: 0,
    })
    localStorage.setItem('vn_send_queue', JSON.stringify([stored('old', 31 * DAY), stored('new', 29 * DAY)]))
    expect(readQueue().map((e) => e.documentId)).toEqual(['new'])
    expect(JSON.parse(localStorage.getItem('vn_send_queue')!)).toHaveLength(1)
  })

  it('keeps an entry queued while a flush runs, and tells listeners', async () => {
    service.script('completeDocument', [{ payload: { accepted: true }, delayMs: 200 }])
    const seen: string[][] = []
    const off = subscribeQueue((entries) => seen.push(entries.map((e) => e.documentId)))
    await enqueueDocument(entry('a'))
    const flushing = flushSendQueue()
    expect(await flushSendQueue()).toEqual({ sent: 0, failed: 0 })
    await enqueueDocument(entry('b'))
    expect(await flushing).toEqual({ sent: 1, failed: 0 })
    off()
    expect(readQueue().map((e) => e.documentId)).toEqual(['b'])
    expect(seen).toEqual([['a'], ['a', 'b'], ['b']])
  })

  it("sends only the current account's entries, and only over that account's connection", async () => {
    await enqueueDocument(entry('a'))
    setCurrentAccount({ id: 'acc-2', name: 'Ольга' })
    await enqueueDocument(entry('b'))
    // Still the first account's connection.
    expect(await flushSendQueue()).toEqual({ sent: 0, failed: 0 })
    await connectAs('acc-2')
    expect(await flushSendQueue()).toEqual({ sent: 1, failed: 0 })
    expect(completions()).toEqual(['b'])
    setCurrentAccount({ id: 'acc-1', name: 'Иван' })
    expect(readQueue().map((e) => e.documentId)).toEqual(['a'])
  })

  it('sends nothing over an anonymous connection', async () => {
    await enqueueDocument(entry('a'))
    freshState()
    setAnonJwt(service.issueToken({ kind: 'anon' }))
    await connectTo(service, { authDeviceToken: () => '' })
    expect(await flushSendQueue()).toEqual({ sent: 0, failed: 0 })
    expect(completions()).toEqual([])
  })

  it('sends an entry queued on a live connection at once, not at the next reconnect', async () => {
    await enqueueDocument(entry('a'))
    flushSoon()
    await waitFor(() => readQueue().length === 0, 'the entry sent')
    expect(completions()).toEqual(['a'])
  })

  it('tries again on a live connection a while after a failure', async () => {
    service.script('completeDocument', [{ payload: { accepted: false, error: 'База занята' } }])
    await enqueueDocument(entry('a'))
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] })
    expect(await flushSendQueue()).toEqual({ sent: 0, failed: 1 })
    await vi.advanceTimersByTimeAsync(FLUSH_RETRY_MS)
    await waitFor(() => readQueue().length === 0, 'the retry sent')
    expect(completions()).toEqual(['a', 'a'])
  })

  it('ends a send whose answer was lost with its connection, and goes again on the next one', async () => {
    service.script('completeDocument', [{ drop: true }])
    await enqueueDocument(entry('a'))
    // The send's own limit is set on a clock that never moves: a flush that
    // ends after the connection went can only have ended on it.
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] })
    const first = flushSendQueue()
    await waitFor(() => completions().length === 1, 'the first send')
    vi.useRealTimers()
    service.disconnect()
    // The answer owed on the ended connection never comes: the flush is over
    // now, not when the page's limit has passed.
    expect(await first).toEqual({ sent: 0, failed: 1 })
    // What the frame does on every connect.
    await waitFor(() => useSocketStore().isConnected, 'the connection back')
    await flushSendQueue()
    await waitFor(() => readQueue().length === 0, 'the entry sent')
    expect(completions()).toEqual(['a', 'a'])
  })

  it('sends a document once when the worker retries it while the queue sends it', async () => {
    service.script('completeDocument', [{ payload: { accepted: true }, delayMs: 300 }])
    const finish = entry('a', { timeline: { startedAt: 1, completedAt: 7 } })
    await enqueueDocument(finish)
    const summary = { type: 'order', number: 'A', counterparty: '', date: '', positions: 1 }
    const [flushed, retried] = await Promise.all([
      flushSendQueue(),
      finishDocument({ entry: finish, by: 'Иван', summary }, true),
    ])
    expect(flushed).toEqual({ sent: 1, failed: 0 })
    expect(retried.kind).toBe('delivered')
    expect(completions()).toEqual(['a'])
    expect(readQueue()).toEqual([])
  })

  it('a refusal met by both the queue and the retry of one finish is shared, not sent again', async () => {
    // A refusal that can pass: a second send of the same finish could be
    // carried out while the device already shows it refused.
    service.script('completeDocument', [
      { payload: { errorCode: 'taken', error: 'taken', collector: 'Ольга' }, delayMs: 300 },
      { payload: { accepted: true } },
    ])
    const finish = entry('a', { timeline: { startedAt: 1, completedAt: 7 } })
    await enqueueDocument(finish)
    const summary = { type: 'order', number: 'A', counterparty: '', date: '', positions: 1 }
    const [, retried] = await Promise.all([
      flushSendQueue(),
      finishDocument({ entry: finish, by: 'Иван', summary }, true),
    ])
    expect(retried.kind).toBe('refused')
    expect(completions()).toEqual(['a'])
  })

  it('shows the refusal text of a refused entry, not its code', async () => {
    service.script('completeDocument', [
      { payload: { errorCode: 'taken', error: 'taken', collector: 'Ольга' } },
    ])
    await enqueueDocument(entry('a'))
    await flushSendQueue()
    expect(readQueue()[0]?.lastError).toBe(
      'Документ уже собирает Ольга. Возьмите другой или попросите его отпустить.',
    )
  })

  it('says saved only once the durable copy is written', async () => {
    const durable = await import('../storage/durableStore')
    const spy = vi.spyOn(durable, 'durableWrite').mockResolvedValue(false)
    try {
      expect(await enqueueDocument(entry('a'))).toBe(false)
    } finally {
      spy.mockRestore()
    }
  })
})

describe('the durable copy', () => {
  it('brings back what localStorage lost in a crash', async () => {
    await enqueueDocument(entry('a'))
    await markCompleted('a', 'Иван', undefined, 'collector')
    expect(await durableRead('vn_send_queue')).toHaveLength(1)
    await restartAfterCrash()
    expect(readQueue().map((e) => e.documentId)).toEqual(['a'])
    expect(completedIds().has('a')).toBe(true)
  })

  it('does not bring back an entry sent before the crash', async () => {
    await enqueueDocument(entry('a'))
    await flushSendQueue()
    // The removal reached the durable copy; the stale localStorage value did not.
    localStorage.setItem(
      'vn_send_queue',
      JSON.stringify([{ ...entry('a'), id: 'a-1', queuedAt: Date.now(), attempts: 0 }]),
    )
    await restart()
    expect(readQueue()).toEqual([])
  })

  it('queues and marks a completion cut off on its way, after the queue it joins is back, and it goes out once', async () => {
    await enqueueDocument(entry('b'))
    await markCompleted('b', 'Иван')
    const cut = entry('a', { timeline: { startedAt: 1, completedAt: 5000 } })
    const summary = { type: 'order', number: 'A', counterparty: '', date: '', positions: 1 }
    await noteSending({ entry: cut, by: 'Иван', summary })
    // The service carried it out; the program died before writing that down.
    await completeDocument({ documentId: 'a', type: 'order', items: cut.items, timeline: cut.timeline })
    await restartAfterCrash()
    expect(readQueue()).toMatchObject([
      { documentId: 'b' },
      { documentId: 'a', timeline: { completedAt: 5000 } },
    ])
    expect(await durableRead('vn_send_queue')).toMatchObject([{ documentId: 'b' }, { documentId: 'a' }])
    expect([...completedIds()].sort()).toEqual(['a', 'b'])
    expect(completedMap().get('a')).toMatchObject({ by: 'Иван', doc: { number: 'A' } })
    expect(await durableEntries('sending:')).toEqual([])
    expect(await flushSendQueue()).toEqual({ sent: 2, failed: 0 })
    expect(service.completionsState()).toMatchObject({ completed: { a: 1, b: 1 }, repeated: { a: 1 } })
  })

  // The finish fault run with seed 263645343 completed a document twice: after
  // a kill the device held neither its mark nor any finish time. This is the
  // road that leaves that: a finish queued offline goes out as the connection
  // comes back, before its completed mark reaches the disk; the service
  // carries it out and the program dies. The next start sent the queue again
  // but had nothing to mark the document with, so the worker finished it anew.
  it('marks a finish queued offline and carried out before its mark was on disk, and it goes out once', async () => {
    const durable = await import('../storage/durableStore')
    const write = durable.durableWrite
    // The mark's write does not land before the program dies.
    let die = () => {}
    const dead = new Promise<boolean>((_, reject) => (die = () => reject(new Error('killed'))))
    dead.catch(() => {})
    const spy = vi
      .spyOn(durable, 'durableWrite')
      .mockImplementation((key, value) => (key === 'vn_completed_docs' ? dead : write(key, value)))
    const finish = entry('a', { role: 'collector', timeline: { startedAt: 1, completedAt: 5000 } })
    const summary = { type: 'order', number: 'A', counterparty: '', date: '', positions: 1 }
    try {
      const finished = finishDocument({ entry: finish, by: 'Иван', summary, role: 'collector' }, false)
      await vi.waitFor(async () => expect(await durableRead('vn_send_queue')).toHaveLength(1))
      // The connection comes back and the queue goes out.
      const flushed = flushSendQueue()
      await waitFor(() => service.completionsState().completed.a === 1)
      die()
      await Promise.all([finished, flushed])
    } finally {
      spy.mockRestore()
    }
    await restartAfterCrash()
    expect(await earlierFinishTime('a', 'collector')).toBe(5000)
    await flushSendQueue()
    expect(completedMap().get('a')).toMatchObject({ by: 'Иван', role: 'collector', finishedAt: 5000 })
    expect(service.completionsState().completed).toEqual({ a: 1 })
  })

  it.each([
    ['cut off on its way', 'collector', 5000],
    ['cut off on its way, asked for the other role', 'checker', undefined],
    ['queued', 'collector', 5000],
    ['marked completed', 'collector', 5000],
    ['marked completed, asked for the other role', 'checker', undefined],
  ] as const)('finds the time of an earlier finish %s', async (where, role, time) => {
    const finish = entry('a', { role: 'collector', timeline: { startedAt: 1, completedAt: 5000 } })
    const summary = { type: 'order', number: 'A', counterparty: '', date: '', positions: 1 }
    if (where.startsWith('cut off'))
      await noteSending({ entry: finish, by: 'Иван', summary, role: 'collector' })
    if (where === 'queued') await enqueueDocument(finish)
    if (where.startsWith('marked'))
      await markFinished({ entry: finish, by: 'Иван', summary, role: 'collector' })
    expect(await earlierFinishTime('a', role)).toBe(time)
  })

  // A kill left localStorage without the queue and the marks; at the next
  // start their durable copies come back slowly, and a finish asks meanwhile.
  it.each(['queued', 'marked completed'] as const)(
    'waits for the restore to find the time of an earlier finish %s',
    async (where) => {
      // Offline, so that the queue holds the finish instead of sending it.
      freshState()
      const finish = entry('a', { role: 'collector', timeline: { startedAt: 1, completedAt: 5000 } })
      const summary = { type: 'order', number: 'A', counterparty: '', date: '', positions: 1 }
      if (where === 'queued') await enqueueDocument(finish)
      else await markFinished({ entry: finish, by: 'Иван', summary, role: 'collector' })
      const durable = await import('../storage/durableStore')
      const read = durable.durableRead
      let slow = true
      let found: number | undefined | null = null
      const spy = vi.spyOn(durable, 'durableRead').mockImplementation(async (key) => {
        while (slow) await new Promise((resolve) => setTimeout(resolve, 20))
        return read(key)
      })
      try {
        localStorage.removeItem('vn_send_queue')
        localStorage.removeItem('vn_completed_docs')
        // The start waits for the first screen only a short while.
        await restoreKeptRecords([sendingKeeper])
        const asked = earlierFinishTime('a', 'collector').then((time) => (found = time))
        await new Promise((resolve) => setTimeout(resolve, 200))
        expect(found).toBeNull()
        slow = false
        await asked
      } finally {
        spy.mockRestore()
      }
      expect(found).toBe(5000)
    },
  )

  it('gives up waiting for a restore that does not answer at the limit the screens wait', async () => {
    const durable = await import('../storage/durableStore')
    const spy = vi.spyOn(durable, 'durableRead').mockImplementation(() => new Promise(() => {}))
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] })
    try {
      const starting = restoreKeptRecords([sendingKeeper])
      await vi.advanceTimersByTimeAsync(FIRST_SCREEN_WAIT_MS)
      await starting
      let outcome: unknown = null
      void earlierFinishTime('a', 'collector').then(
        (time) => (outcome = time),
        (e: unknown) => (outcome = e),
      )
      await vi.advanceTimersByTimeAsync(RESTORE_GIVE_UP_MS - 1)
      expect(outcome).toBeNull()
      await vi.advanceTimersByTimeAsync(1)
      expect(outcome).toBeInstanceOf(RestoreNotAnsweringError)
    } finally {
      spy.mockRestore()
    }
  })
})
