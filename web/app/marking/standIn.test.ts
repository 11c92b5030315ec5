// @vitest-environment happy-dom
// Marking-code checks and withdrawal tasks against the stand-in service over a
// real connection: batches while scanning goes on, a late answer, the
// service's questions answered, and a queued completion delivered later.
import 'fake-indexeddb/auto'
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest'
import { useDocumentStore } from '../documents/documentStore'
import { installDocuments } from '../wiring/documents'
import { toListDocument } from '../documents/records'
import { markCompleted } from '../documents/completedDocs'
import { sendingKeeper } from '../queue/finishRecord'
import { restoreKeptRecords } from '../storage/keptRecords'
import { flushSendQueue } from '../queue/flush'
import { enqueueDocument } from '../queue/sendQueue'
import { getServiceSocket } from '../realtime'
import { connectTo, freshState, standInForFile, waitFor } from '../../test-support/standIn'
import { GS, markIdentity } from '../scanning/markCode'
import { collaborators } from '../auth/collaborators'
import { applyCapabilities, forgetCapabilities } from '../auth/capabilities'
import { loadScanState, saveScanState, scanStatesSettled } from '../workplace/scanState'
import type { WorkSession } from '../workplace/workSession'
import { openWork } from '../composers/openWork'
import { answerWithdrawAsk, withdrawReply } from '../composers/marking/withdrawAskScreen'
import { ANSWER_DEADLINE_MS, BATCH_DELAY_MS, onMarkCheckResults, queueMarkCheck } from './markCheckQueue'
import { installMarking } from '../wiring/marking'
import type { MarkCheckResult } from './markStatus'
import { NOT_SENT_TEXT, listenWithdraw, withdrawAskState } from './withdrawAsk'
import { lastWithdrawNotice, lastWithdrawOutcome } from './withdrawRecords'
import { withdrawalQuestion } from './withdrawalQuestion'

const GTIN = '04601234567890'
const mark = (serial: string) => `01${GTIN}21${serial}${GS}93abcd`

let heard: MarkCheckResult[][] = []
let stopHearing: () => void = () => {}
const opened: WorkSession[] = []

const service = await standInForFile()
beforeAll(async () => {
  installDocuments()
  installMarking()
  await restoreKeptRecords([sendingKeeper])
})
beforeEach(async () => {
  localStorage.clear()
  forgetCapabilities()
  heard = []
  await connectTo(service)
  collaborators.setMarkCheckOnScan(true)
  stopHearing = onMarkCheckResults((results) => heard.push(results))
  listenWithdraw()
  withdrawAskState.question = null
  withdrawReply.error = ''
})
afterEach(async () => {
  vi.useRealTimers()
  stopHearing()
  for (const session of opened.splice(0)) session.close({ keepPositions: true })
  collaborators.setMarkCheckOnScan(false)
  await scanStatesSettled()
})

const checkMarksSent = () => service.received().filter((m) => m.c === 'checkMarks')

describe('marking-code checks', () => {
  it('checks a batch and reads the service words of all nine statuses', async () => {
    const statuses = [
      'IN_CIRCULATION',
      'EMITTED',
      'APPLIED',
      'WITHDRAWN',
      'RETIRED',
      'DISAGGREGATED',
      'UNKNOWN',
      'NOT_CHECKED',
      'REJECTED',
    ] as const
    service.marks({ marks: Object.fromEntries(statuses.map((s) => [`code-${s}`, s])) })
    for (const s of statuses) expect(queueMarkCheck(`code-${s}`)).toBe(true)
    await waitFor(() => heard.length > 0, 'the answer')
    expect(checkMarksSent().map((m) => m.p)).toEqual([{ codes: statuses.map((s) => `code-${s}`) }])
    expect(heard).toHaveLength(1)
    expect(heard[0]!.map((r) => [r.status, r.ok])).toEqual([
      ['IN_CIRCULATION', true],
      ['EMITTED', false],
      ['APPLIED', false],
      ['WITHDRAWN', false],
      ['RETIRED', false],
      ['DISAGGREGATED', false],
      ['UNKNOWN', false],
      ['NOT_CHECKED', true],
      ['REJECTED', false],
    ])
    expect(heard[0]![0]).toMatchObject({
      message: 'Код в обороте',
      statusTitle: 'В обороте',
      ownedByUs: true,
    })
    expect(heard[0]![6]!.message).toBe('Честный Знак не знает такой код')
  })

  it('gives NOT_CHECKED when the answer is late, then the late answer', async () => {
    service.script('checkMarks', [{ drop: true }])
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] })
    queueMarkCheck('late')
    vi.advanceTimersByTime(BATCH_DELAY_MS)
    await waitFor(() => checkMarksSent().length === 1, 'the batch')
    vi.advanceTimersByTime(ANSWER_DEADLINE_MS)
    expect(heard).toEqual([[{ code: 'late', status: 'NOT_CHECKED', ok: true, message: 'Код не проверен' }]])
    service.push('checkMarks.result', { results: [{ code: 'late', ok: false, status: 'RETIRED' }] })
    await waitFor(() => heard.length === 2, 'the late answer')
    expect(heard[1]).toEqual([{ code: 'late', status: 'RETIRED', ok: false, message: 'Код списан' }])
  })

  it('keeps hearing answers when the connection object is replaced', async () => {
    queueMarkCheck('before')
    await waitFor(() => heard.length === 1, 'the first answer')
    const first = getServiceSocket()
    freshState()
    await connectTo(service)
    expect(getServiceSocket()).not.toBe(first)
    stopHearing()
    stopHearing = onMarkCheckResults((results) => heard.push(results))
    queueMarkCheck('after')
    await waitFor(() => heard.length === 2, 'the answer on the new connection')
    expect(heard[1]!.map((r) => r.code)).toEqual(['after'])
  })

  it('shows the statuses in the workplace while scanning goes on, and the withdrawal question counts them', async () => {
    applyCapabilities({
      features: { checkMarksOnScan: true, withdrawOnRetail: true, askBeforeWithdraw: true },
    })
    service.setFixtures({
      pageSize: 50,
      documents: {
        'ship-1': [{ id: 'tea', name: 'Чай', code: 'T', barcodes: [GTIN], quantity: 5, markable: true }],
      },
    })
    service.marks({ marks: { [mark('B1')]: 'RETIRED', [mark('B2')]: 'RETIRED' } })
    const store = useDocumentStore()
    store.replaceTypeDocuments('shipment', [
      toListDocument({ id: 'ship-1', type: 'shipment', number: '7', status: 'pending' }),
    ])
    store.setCurrentDocument(store.documents[0]!)
    const work = openWork(store.currentDocument!, { saveDraft: () => true, reportResult: () => {} }, () => {})
    const session = work.session
    opened.push(session)
    await session.open()

    session.handleScan(mark('A1'))
    await waitFor(() => session.state.markNote !== null, 'the note')
    expect(session.state.markNote).toEqual({
      level: 'info',
      text: 'Честный Знак: марка в обороте, владелец ваш',
    })
    for (const serial of ['B1', 'A2', 'B2']) session.handleScan(mark(serial))
    // Counted at once; the answer comes later.
    expect(store.currentDocument!.products[0]!.checked).toBe(4)
    expect(session.state.feedback?.type).toBe('success')
    await waitFor(() => session.state.feedback?.message === '⚠️ Код списан', 'the warning')
    expect(checkMarksSent().map((m) => (m.p.codes as string[]).length)).toEqual([1, 3])
    expect(work.badMarkReasons()).toEqual(['Код списан', 'Код списан'])
    expect(withdrawalQuestion(session, work.badMarkReasons())).toMatchObject({
      text: 'Покупатель — физическое лицо: 2 кода будут выведены из оборота как дистанционная продажа.',
      note: '2 кода выводить не будем: списан — 2.',
    })

    work.stop()
    session.close({ keepPositions: true })
    opened.splice(0)
    service.push('checkMarks.result', { results: [{ code: mark('A1'), ok: false, status: 'RETIRED' }] })
    await waitFor(() => heard.length === 3, 'the answer after closing')
    expect(work.badMarkReasons()).toHaveLength(2)
  })
})

describe('withdrawal tasks from the service', () => {
  it('asks, and closes the question once the answer is accepted', async () => {
    service.withdrawAsk({ taskId: 't1', documentNumber: '42', question: 'Вывести?' })
    await waitFor(() => withdrawAskState.question !== null, 'the question')
    expect(withdrawAskState.question).toMatchObject({
      taskId: 't1',
      documentNumber: '42',
      question: 'Вывести?',
    })
    await answerWithdrawAsk(true)
    expect(withdrawAskState.question).toBeNull()
    expect(service.markingState().tasks.t1).toMatchObject({ state: 'confirmed', confirm: true })
    expect(
      service
        .received()
        .filter((m) => m.c === 'czWithdrawConfirm')
        .map((m) => m.p),
    ).toEqual([{ taskId: 't1', confirm: true }])
  })

  it('keeps the question open with the service error', async () => {
    service.push('czWithdrawAsk.push', { taskId: 'unknown-task' })
    await waitFor(() => withdrawAskState.question !== null, 'the question')
    await answerWithdrawAsk(false)
    expect(withdrawAskState.question?.taskId).toBe('unknown-task')
    expect(withdrawReply.error).toBe('Ответ не принят: задача не найдена')
    expect(withdrawReply.busy).toBe(false)
  })

  it('keeps the question open with the retry text when no answer comes', async () => {
    service.withdrawAsk({ taskId: 't2' })
    await waitFor(() => withdrawAskState.question !== null, 'the question')
    service.script('czWithdrawConfirm', [{ drop: true }])
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] })
    const answering = answerWithdrawAsk(true)
    await waitFor(() => service.received().some((m) => m.c === 'czWithdrawConfirm'), 'the answer sent')
    // A second press while sending does nothing.
    await answerWithdrawAsk(false)
    vi.advanceTimersByTime(15_000)
    await answering
    expect(withdrawReply.error).toBe(NOT_SENT_TEXT)
    expect(withdrawAskState.question?.taskId).toBe('t2')
    expect(service.received().filter((m) => m.c === 'czWithdrawConfirm')).toHaveLength(1)
  })

  it('closes the question on a notice for its task only, and keeps the notice with the number found here', async () => {
    await markCompleted('doc-9', 'Иван', {
      type: 'shipment',
      number: '0009',
      counterparty: '',
      date: '',
      positions: 1,
    })
    service.push('czWithdrawAsk.push', {})
    service.withdrawAsk({ taskId: 't3', documentId: 'doc-9' })
    await waitFor(() => withdrawAskState.question !== null, 'the question')
    service.withdrawNotice({ taskId: 'other', state: 'skipped' })
    await waitFor(() => lastWithdrawNotice()?.taskId === 'other', 'the first notice')
    expect(withdrawAskState.question?.taskId).toBe('t3')
    service.withdrawNotice({ taskId: 't3', state: 'expired', documentId: 'doc-9' })
    await waitFor(() => withdrawAskState.question === null, 'the question closed')
    expect(lastWithdrawNotice()).toMatchObject({ taskId: 't3', state: 'expired', number: '0009' })
  })
})

describe('a queued completion delivered later', () => {
  it('remembers the outcome as sent, records the marks and clears the scan state', async () => {
    const identities = [markIdentity(mark('Q1'))!, markIdentity(mark('Q2'))!]
    saveScanState('ship-2', { checked: { tea: 2 }, marks: { tea: [mark('Q1'), mark('Q2')] } })
    await scanStatesSettled()
    expect(
      await enqueueDocument({
        documentId: 'ship-2',
        documentNumber: '0002',
        documentType: 'shipment',
        items: [{ positionId: 'tea', quantity: 2, marks: [mark('Q1'), mark('Q2')] }],
        timeline: {},
        withdraw: false,
        markIdentities: identities,
      }),
    ).toBe(true)
    service.script('completeDocument', [{ payload: { accepted: true, withdrawNote: 'отказ сборщика' } }])
    expect(await flushSendQueue()).toEqual({ sent: 1, failed: 0 })
    const sentPage = service.received().find((m) => m.c === 'completeDocument')!
    // The answer itself: an object would read as true to a service testing the field.
    expect(sentPage.p.withdraw).toBe(false)
    expect(lastWithdrawOutcome()).toMatchObject({
      number: '0002',
      note: 'отказ сборщика',
      type: 'shipment',
      marks: 2,
      answer: false,
      sent: true,
    })
    const [gtinRaw] = identities[0]!.split(':')
    expect(Object.keys(JSON.parse(localStorage.getItem('vn_mark_history')!)[gtinRaw!])).toHaveLength(2)
    expect(loadScanState('ship-2')).toBeNull()
  })
})
