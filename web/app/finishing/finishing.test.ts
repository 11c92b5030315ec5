// @vitest-environment happy-dom
// Finishing against the stand-in: success, refusal, queueing, the order of
// the dialogs and the automatic finish.
import 'fake-indexeddb/auto'
import { createPinia, setActivePinia } from 'pinia'
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest'
import { setCurrentAccount } from '../accounts/currentAccount'
import { useDocumentStore } from '../documents/documentStore'
import { installDocuments } from '../wiring/documents'
import { toListDocument } from '../documents/records'
import { COMPLETED_KEY, completedMap, markCompleted, summaryOf } from '../documents/completedDocs'
import { completeDocument } from '../documents/completeDocument'
import { noteSending, sendingKeeper } from '../queue/finishRecord'
import { RESTORE_GIVE_UP_MS, restoreKeptRecords } from '../storage/keptRecords'
import * as durable from '../storage/durableStore'
import { flushSendQueue } from '../queue/flush'
import { QUEUE_KEY, readQueue } from '../queue/sendQueue'
import { connectTo, standInForFile, waitFor } from '../../test-support/standIn'
import { useSettingsStore } from '../settings/settingsStore'
import { loadScanState, SCAN_STATE_PREFIX, scanStatesSettled } from '../workplace/scanState'
import { SAVE_BURST_MS, WorkSession } from '../workplace/workSession'
import {
  FINISHED_LABEL,
  FinishFlow,
  QUEUED_TEXT,
  QUEUE_FAILED_TEXT,
  STORAGE_NOT_ANSWERING_TEXT,
  queuedNote,
} from './finishFlow'
import { resetFinishingHooks } from './hooks'
import type { WithdrawalQuestion } from '../marking/withdrawalQuestion'
import { ServerRejectedError, useSocketStore } from '../realtime'

const marking = vi.hoisted(() => ({ question: null as WithdrawalQuestion | null }))
vi.mock('../marking/withdrawalQuestion', () => ({ withdrawalQuestion: () => marking.question }))

const items = [
  { id: 'cup', name: 'Кружка', barcodes: ['4600000000011'], quantity: 1 },
  { id: 'jam', name: 'Варенье', barcodes: ['4600000000035'], quantity: 1 },
]

const opened: WorkSession[] = []

async function workplace() {
  const store = useDocumentStore()
  store.replaceTypeDocuments('order', [
    toListDocument({ id: 'order-1', type: 'order', number: '7', status: 'pending' }),
  ])
  store.setCurrentDocument(store.documents[0]!)
  const session = new WorkSession(store.currentDocument!, {
    saveDraft: () => true,
    reportResult: () => {},
  })
  await session.open()
  opened.push(session)
  const back = vi.fn()
  return { session, flow: new FinishFlow(session, back), back }
}

function completions() {
  return service.received().filter((m) => m.c === 'completeDocument')
}

const service = await standInForFile()
beforeAll(() => {
  installDocuments()
})
beforeEach(async () => {
  localStorage.clear()
  setActivePinia(createPinia())
  resetFinishingHooks()
  marking.question = null
  setCurrentAccount({ id: 'acc', name: 'Иван Петров' })
  service.setFixtures({ pageSize: 50, documents: { 'order-1': items } })
  // The worker's saved account holds the token the connection carries, so the queue may go out over it.
  const token = await connectTo(service)
  const account = { id: 'acc', addedAt: 1, name: 'Иван Петров', pin: '', deviceJwt: token, refreshToken: '' }
  localStorage.setItem('vn_accounts', JSON.stringify([account]))
})
afterEach(async () => {
  for (const session of opened.splice(0)) session.close({ keepPositions: true })
  await scanStatesSettled()
  vi.useRealTimers()
})

describe('finishing', () => {
  it('sends the counts, marks the document finished here and goes back', async () => {
    const { session, flow, back } = await workplace()
    session.handleScan('4600000000011')
    session.handleScan('4600000000035')
    expect(flow.button()).toEqual({ enabled: true, label: '✅ Завершить проверку', withShortfall: false })
    await flow.start()
    expect(flow.state.dialog).toBe('confirm')
    await flow.complete()
    expect(completions()[0]!.p).toMatchObject({
      documentId: 'order-1',
      page: 1,
      final: true,
      items: [
        { positionId: 'cup', quantity: 1, marks: [] },
        { positionId: 'jam', quantity: 1, marks: [] },
      ],
    })
    expect(session.document.status).toBe('completed')
    expect(completedMap().get('order-1')).toMatchObject({
      by: 'Иван Петров',
      doc: { number: '7', positions: 2 },
    })
    expect(loadScanState('order-1')).toBeNull()
    expect(back).toHaveBeenCalled()
  })

  // The last scans' save is still due when the finish goes out quickly (the
  // automatic finish, a fast service); it must not land after the finish has
  // cleared the progress and leave a finished document's counts behind.
  it('a save of the last scans that comes due while the finish clears them does not bring them back', async () => {
    const { session, flow } = await workplace()
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] })
    session.handleScan('4600000000011')
    session.handleScan('4600000000035')
    const write = durable.durableWrite
    const spy = vi.spyOn(durable, 'durableWrite').mockImplementation(async (key, value) => {
      const written = await write(key, value)
      if (key === SCAN_STATE_PREFIX + 'order-1' && String(value).includes('clearedAt'))
        vi.advanceTimersByTime(SAVE_BURST_MS)
      return written
    })
    try {
      await flow.complete()
      await scanStatesSettled()
    } finally {
      spy.mockRestore()
      vi.useRealTimers()
    }
    expect(session.document.status).toBe('completed')
    expect(loadScanState('order-1')).toBeNull()
  })

  // The page loaded again (a crash, a restart) reads the counts back; the
  // times of the scans behind them go with them to the finish.
  it('sends the timeline of the scans made before the page was loaded again', async () => {
    const before = await workplace()
    before.session.handleScan('4600000000011')
    const first = before.session.timeline.firstScanAt
    before.session.saveNow()
    await scanStatesSettled()
    before.session.close({ keepPositions: false })
    opened.splice(0)
    const { session, flow } = await workplace()
    expect(session.document.products.find((p) => p.assortmentId === 'cup')?.checked).toBe(1)
    session.handleScan('4600000000035')
    await flow.complete()
    const timeline = completions()[0]!.p.timeline as Record<string, number>
    expect(timeline).toMatchObject({ firstScanAt: first, scans: 2 })
    expect(timeline.lastScanAt).toBe(session.timeline.lastScanAt)
    expect(timeline.lastScanAt).toBeGreaterThanOrEqual(first)
  })

  it('keeps the worker on a refused document and queues nothing', async () => {
    service.script('completeDocument', [
      { payload: { errorCode: 'taken', error: 'taken', collector: 'Ольга' } },
    ])
    const { session, flow, back } = await workplace()
    session.handleScan('4600000000011')
    await flow.complete()
    expect(flow.state.error).toBe('Документ уже собирает Ольга. Возьмите другой или попросите его отпустить.')
    expect(flow.state.dialog).toBe('confirm')
    expect(readQueue()).toEqual([])
    expect(session.document.status).toBe('pending')
    expect(back).not.toHaveBeenCalled()
  })

  it('queues what the service did not accept, and "Понятно" forgets the scans it holds and goes back', async () => {
    service.script('completeDocument', [{ payload: { accepted: false, error: 'База занята. ' } }])
    const { session, flow, back } = await workplace()
    session.handleScan('4600000000011')
    session.saveNow()
    await flow.complete()
    expect(flow.state).toMatchObject({
      queued: true,
      queuedNote:
        '⚠️ Сервер не принял документ: База занята. Документ сохранен на устройстве, отправим повторно.',
      error: null,
      dialog: 'confirm',
    })
    expect(readQueue()).toMatchObject([
      {
        documentId: 'order-1',
        documentNumber: '7',
        items: [
          { positionId: 'cup', quantity: 1 },
          { positionId: 'jam', quantity: 0 },
        ],
      },
    ])
    expect(completedMap().has('order-1')).toBe(true)
    expect(session.document.status).toBe('completed')
    // Kept until the worker has read the note.
    expect(loadScanState('order-1')?.checked).toMatchObject({ cup: 1 })
    expect(back).not.toHaveBeenCalled()
    flow.acknowledge()
    expect(back).toHaveBeenCalled()
    await vi.waitFor(() => expect(loadScanState('order-1')).toBeNull())
  })

  it('a retry that gets through takes the queued copy back', async () => {
    service.script('completeDocument', [{ payload: { accepted: false } }])
    const { session, flow } = await workplace()
    session.handleScan('4600000000011')
    await flow.complete()
    expect(readQueue()).toHaveLength(1)
    await flow.complete()
    await waitFor(() => readQueue().length === 0, 'the queue emptied')
    // One finish: should the queued copy still go out, the service takes it for the same one.
    const [queued, retried] = completions().map((m) => (m.p.timeline as { completedAt: number }).completedAt)
    expect(retried).toBe(queued)
  })

  it('queues at once, saying so, when the connection is known to be down', async () => {
    const { session, flow, back } = await workplace()
    session.handleScan('4600000000011')
    service.setOffline(true)
    await waitFor(() => !useSocketStore().isConnected, 'the connection down')
    // The finish's own limit runs on a clock that stands still: the copy is
    // queued without waiting for it, however busy the machine.
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] })
    try {
      await flow.complete()
    } finally {
      vi.useRealTimers()
    }
    expect(flow.state).toMatchObject({ queued: true, queuedNote: QUEUED_TEXT, error: null })
    expect(readQueue()).toHaveLength(1)
    // Not asked about withdrawal: no withdraw key at all.
    expect(Object.hasOwn(readQueue()[0]!, 'withdraw')).toBe(false)
    expect(back).not.toHaveBeenCalled()
  })

  it('tells the worker it is not saved when no durable copy could be written, and the retry is the same finish', async () => {
    service.script('completeDocument', [{ payload: { accepted: false } }])
    const { session, flow } = await workplace()
    session.handleScan('4600000000011')
    const spy = vi.spyOn(durable, 'durableWrite').mockResolvedValue(false)
    try {
      await flow.complete()
    } finally {
      spy.mockRestore()
    }
    expect(flow.state).toMatchObject({ queued: false, error: QUEUE_FAILED_TEXT, dialog: 'confirm' })
    expect(session.document.status).toBe('pending')
    expect(completedMap().has('order-1')).toBe(false)
    // The copy left in localStorage goes out by itself before the worker's retry.
    await flushSendQueue()
    await flow.complete()
    // The retry meets the delivery done: sent twice (the refused page, the
    // flush), carried out once, and the worker is told it is done.
    expect(completions()).toHaveLength(2)
    expect(service.completionsState()).toMatchObject({ completed: { 'order-1': 1 }, repeated: {} })
    expect(flow.state).toMatchObject({ queued: false, error: null, dialog: null })
  })

  it('does not send a page the service turned down again at once', async () => {
    service.script('completeDocument', [{ payload: { accepted: false, error: 'База занята' } }])
    const { session, flow } = await workplace()
    session.handleScan('4600000000011')
    await flow.complete()
    expect(readQueue()).toHaveLength(1)
    await new Promise((resolve) => setTimeout(resolve, 500))
    expect(completions()).toHaveLength(1)
  })

  it('finishes again with the first finish time while a finish cut off by a crash waits to be restored (seed 184924350)', async () => {
    // The program died waiting for the answer of a finish the service carried
    // out. The next start handed it on to the queue and the completed marks,
    // and the program died again before localStorage wrote them down; at the
    // start after that their durable copies are slow to come back, and the
    // worker finishes the document again meanwhile.
    const cut = {
      documentId: 'order-1',
      documentNumber: '7',
      documentType: 'order',
      items: [],
      timeline: { startedAt: 1, completedAt: 5000 },
      markIdentities: [],
    }
    await noteSending({
      entry: cut,
      by: 'Иван Петров',
      summary: summaryOf(toListDocument({ id: 'order-1' })),
    })
    await completeDocument({ documentId: 'order-1', type: 'order', items: [], timeline: cut.timeline })
    await restoreKeptRecords([sendingKeeper])
    await sendingKeeper.restored()
    localStorage.removeItem(QUEUE_KEY)
    localStorage.removeItem(COMPLETED_KEY)
    const read = durable.durableRead
    let slow = true
    const spy = vi.spyOn(durable, 'durableRead').mockImplementation(async (key) => {
      while (slow && (key === QUEUE_KEY || key === COMPLETED_KEY))
        await new Promise((resolve) => setTimeout(resolve, 50))
      return read(key)
    })
    try {
      // The start waits for the first screen only a short while.
      await restoreKeptRecords([sendingKeeper])
      const { session, flow } = await workplace()
      session.handleScan('4600000000011')
      const finishing = flow.complete()
      setTimeout(() => (slow = false), 300)
      await finishing
    } finally {
      spy.mockRestore()
    }
    await flushSendQueue()
    const times = completions().map((m) => (m.p.timeline as { completedAt: number }).completedAt)
    expect(times.every((t) => t === 5000)).toBe(true)
    expect(service.completionsState().completed).toEqual({ 'order-1': 1 })
  })

  it('tells the worker the device storage does not answer and sends nothing, once the screens would give up', async () => {
    let answer = () => {}
    const entries = durable.durableEntries
    const spy = vi
      .spyOn(durable, 'durableEntries')
      .mockImplementation((prefix) => new Promise((resolve) => (answer = () => resolve(entries(prefix)))))
    try {
      await restoreKeptRecords([sendingKeeper])
      const { session, flow } = await workplace()
      session.handleScan('4600000000011')
      vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] })
      const finishing = flow.complete()
      await vi.advanceTimersByTimeAsync(RESTORE_GIVE_UP_MS)
      await finishing
      vi.useRealTimers()
      expect(flow.state).toMatchObject({ error: STORAGE_NOT_ANSWERING_TEXT, dialog: 'confirm', busy: false })
      expect(readQueue()).toEqual([])
      await new Promise((resolve) => setTimeout(resolve, 300))
      expect(completions()).toEqual([])
    } finally {
      answer()
      spy.mockRestore()
      await sendingKeeper.restored()
    }
  })

  it('finishes again with the first finish time after the cut-off finish went out (seed 200819424)', async () => {
    // The program died while the answer of a finish the service carried out
    // was lost. At the next start the cut-off finish was queued and went out
    // before the screen learnt of it, which still offered the document as
    // work; the worker finished it again.
    const cut = {
      documentId: 'order-1',
      documentNumber: '7',
      documentType: 'order',
      items: [],
      timeline: { startedAt: 1, completedAt: 5000 },
      markIdentities: [],
    }
    await noteSending({
      entry: cut,
      by: 'Иван Петров',
      summary: summaryOf(toListDocument({ id: 'order-1' })),
    })
    await completeDocument({ documentId: 'order-1', type: 'order', items: [], timeline: cut.timeline })
    await restoreKeptRecords([sendingKeeper])
    await sendingKeeper.restored()
    await flushSendQueue()
    expect(readQueue()).toEqual([])
    const { session, flow } = await workplace()
    session.handleScan('4600000000011')
    await flow.complete()
    const times = completions().map((m) => (m.p.timeline as { completedAt: number }).completedAt)
    expect(new Set(times)).toEqual(new Set([5000]))
    expect(service.completionsState().completed).toEqual({ 'order-1': 1 })
  })

  // A kill leaves what localStorage had not yet written lost; only the durable
  // copies come back. Where one of them was refused on the way, the record
  // of the finish on its way must not have gone.
  it.each([
    { refused: COMPLETED_KEY, answer: 'given', queueSentFirst: false },
    { refused: QUEUE_KEY, answer: 'lost', queueSentFirst: false },
    { refused: COMPLETED_KEY, answer: 'lost', queueSentFirst: true },
  ])(
    'a kill after $refused was refused on disk (answer $answer, queue sent first: $queueSentFirst) leaves the document finished with its finish time',
    async ({ refused, answer, queueSentFirst }) => {
      const { session, flow } = await workplace()
      session.handleScan('4600000000011')
      const write = durable.durableWrite
      const spy = vi
        .spyOn(durable, 'durableWrite')
        .mockImplementation((key, value) =>
          key === refused
            ? Promise.reject(new DOMException('disk full', 'QuotaExceededError'))
            : write(key, value),
        )
      try {
        if (answer === 'lost') service.timeAnswers('completeDocument', [{ withhold: true }])
        const finishing = flow.complete()
        await waitFor(() => completions().length === 1, 'the completion')
        if (answer === 'lost') service.setOffline(true)
        await finishing
        if (queueSentFirst) {
          service.setOffline(false)
          await waitFor(() => useSocketStore().isConnected, 'reconnect')
          await flushSendQueue()
          expect(readQueue()).toEqual([])
        }
        await sendingKeeper.settled()
      } finally {
        spy.mockRestore()
      }
      const finishedAt = (completions()[0]!.p.timeline as { completedAt: number }).completedAt

      localStorage.removeItem(COMPLETED_KEY)
      localStorage.removeItem(QUEUE_KEY)
      await restoreKeptRecords([sendingKeeper])
      await sendingKeeper.restored()
      expect(completedMap().get('order-1')?.finishedAt).toBe(finishedAt)

      service.setOffline(false)
      await waitFor(() => useSocketStore().isConnected, 'reconnect')
      await flushSendQueue()
      const times = completions().map((m) => (m.p.timeline as { completedAt: number }).completedAt)
      expect(new Set(times)).toEqual(new Set([finishedAt]))
      expect(service.completionsState().completed).toEqual({ 'order-1': 1 })
    },
    20_000,
  )

  it('opens a document this device finished with its finish button off', async () => {
    await markCompleted('order-1', 'Иван Петров')
    const { session, flow } = await workplace()
    session.handleScan('4600000000011')
    session.handleScan('4600000000035')
    expect(flow.button()).toEqual({ enabled: false, label: FINISHED_LABEL, withShortfall: false })
  })

  it.each([
    [
      new ServerRejectedError('Страница не принята сервером...  '),
      '⚠️ Сервер не принял документ: Страница не принята сервером. Документ сохранен на устройстве, отправим повторно.',
    ],
    [new ServerRejectedError(' . '), QUEUED_TEXT],
    [new Error('timeout'), QUEUED_TEXT],
  ])('the queued note for %s', (error, text) => {
    expect(queuedNote(error)).toBe(text)
  })

  it('asks the withdrawal question before the confirmation when roles are off', async () => {
    marking.question = { title: 'Вывести из оборота?', text: 't', declineLabel: 'Нет', confirmLabel: 'Да' }
    const { session, flow } = await workplace()
    session.handleScan('4600000000011')
    session.handleScan('4600000000035')
    await flow.start()
    expect(flow.state.dialog).toBe('withdraw')
    await flow.answerWithdrawal(false)
    expect(flow.state.dialog).toBe('confirm')
    await flow.complete()
    // The answer itself: an object would read as true to a service testing the field.
    expect(completions()[0]!.p.withdraw).toBe(false)
  })

  it('opens the finish dialog when the account asks questions', async () => {
    service.desk({
      questions: {
        collected: [{ id: 'n', label: 'Мест', type: 'attribute', valueType: 'long', required: true }],
      },
    })
    const { flow } = await workplace()
    await flow.start()
    expect(flow.state.dialog).toBe('finish')
    expect(flow.state.questions).toMatchObject([{ id: 'n', label: 'Мест' }])
  })

  it('an undo before the automatic finish fires cancels it', async () => {
    useSettingsStore().work.autoComplete = true
    const { session, flow } = await workplace()
    session.handleScan('4600000000011')
    session.handleScan('4600000000035')
    flow.autoTrigger()
    session.step(-1)
    await new Promise((resolve) => setTimeout(resolve, 700))
    expect(completions()).toHaveLength(0)
  })

  it('finishes by itself 400 ms after the last scan when switched on', async () => {
    useSettingsStore().work.autoComplete = true
    useSettingsStore().work.confirmOnComplete = true
    const { session, flow } = await workplace()
    session.handleScan('4600000000011')
    flow.autoTrigger()
    session.handleScan('4600000000035')
    flow.autoTrigger()
    await waitFor(() => completions().length === 1, 'the automatic completion')
    expect(flow.state.dialog).toBeNull()
  })
})
