// @vitest-environment node
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { completeDocument, type CompletionRequest } from './completeDocument'
import { RefusalError, ServerRejectedError, TIMEOUT } from '../realtime/errors'
import { sendMessage } from '../realtime/requests'
import { useSocketStore } from '../realtime/socketStore'
import { connectTo, roundTrip, standInForFile, waitFor } from '../../test-support/standIn'

const service = await standInForFile()
beforeEach(async () => {
  await connectTo(service)
})
afterEach(() => {
  vi.useRealTimers()
})

const items = (n: number) => Array.from({ length: n }, (_, i) => ({ assortmentId: `p${i}`, quantity: 1 }))
const pagesSent = () => service.received().filter((m) => m.c === 'completeDocument')
const base: CompletionRequest = { documentId: 'd-1', type: 'demand', items: [], timeline: { started: 1 } }

describe('completion pages', () => {
  it('sends one page for no items, keys in their fixed order', async () => {
    await completeDocument(base)
    expect(pagesSent().map((m) => m.p)).toEqual([
      { documentId: 'd-1', type: 'demand', page: 1, final: true, timeline: { started: 1 }, items: [] },
    ])
    expect(Object.keys(pagesSent()[0]!.p)).toEqual([
      'documentId',
      'type',
      'page',
      'final',
      'timeline',
      'items',
    ])
  })

  it('sends 101 items as 50, 50 and 1, the timeline and boxes on the last page only', async () => {
    await completeDocument({
      ...base,
      items: items(101),
      withdraw: true,
      role: 'checker',
      boxes: 3,
      answers: { q: 'a' },
    })
    const sent = pagesSent().map((m) => m.p)
    expect(sent.map((p) => (p.items as unknown[]).length)).toEqual([50, 50, 1])
    expect(sent.map((p) => [p.page, p.final])).toEqual([
      [1, false],
      [2, false],
      [3, true],
    ])
    expect(Object.keys(sent[0]!)).toEqual([
      'documentId',
      'type',
      'page',
      'final',
      'withdraw',
      'role',
      'items',
    ])
    expect(Object.keys(sent[2]!)).toEqual([
      'documentId',
      'type',
      'page',
      'final',
      'timeline',
      'withdraw',
      'role',
      'boxes',
      'answers',
      'items',
    ])
    expect((sent[1]!.items as { assortmentId: string }[])[0]!.assortmentId).toBe('p50')
  })

  it('sends boxes only for the checker', async () => {
    await completeDocument({ ...base, role: 'collector', boxes: 3 })
    expect(pagesSent()[0]!.p).not.toHaveProperty('boxes')
  })

  it('gathers what the accepted pages said, later pages winning', async () => {
    service.script('completeDocument', [
      { payload: { accepted: true, stage: 'collected', runId: 'r1' } },
      { payload: { accepted: true, stage: 'bogus', withdrawNote: 'в очереди', scenario: 's' } },
    ])
    await expect(completeDocument({ ...base, items: items(60) })).resolves.toEqual({
      stage: 'collected',
      runId: 'r1',
      withdrawQueued: undefined,
      withdrawNote: 'в очереди',
      scenario: 's',
    })
  })

  it.each([
    [{ errorCode: 'reason-required', error: 'r' }, RefusalError, 'r'],
    [{ errorCode: 'invalid', message: 'плохо' }, ServerRejectedError, 'плохо'],
    [{ accepted: false }, ServerRejectedError, 'Страница не принята сервером'],
    [{ accepted: false, error: 'занято' }, ServerRejectedError, 'занято'],
  ])('a page answered %j stops the send', async (payload, type, message) => {
    service.script('completeDocument', [{ payload }])
    const error = await completeDocument({ ...base, items: items(120) }).catch((e: unknown) => e)
    expect(error).toBeInstanceOf(type)
    expect((error as Error).message).toBe(message)
    expect(pagesSent()).toHaveLength(1)
  })
})

describe('a completion page that timed out while offline', () => {
  it('is not delivered when the connection returns', async () => {
    const store = useSocketStore()
    service.setOffline(true)
    await waitFor(() => !store.isConnected, 'going offline')

    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] })
    const send = completeDocument({ ...base, items: items(2) }).catch((e: unknown) => e)
    // A report sent offline is held and delivered later, as it should be.
    sendMessage('reportPrinters', { printers: [] })
    await vi.advanceTimersByTimeAsync(15000)
    expect(await send).toMatchObject({ message: 'timeout' })
    vi.useRealTimers()

    service.setOffline(false)
    await waitFor(() => store.isConnected, 'reconnect')
    await waitFor(() => service.received().some((m) => m.c === 'reportPrinters'), 'held report')
    await roundTrip(service)
    expect(service.received().map((m) => m.c)).toEqual(['reportPrinters'])
  })
})

describe('a delivery that comes again', () => {
  const checked = (completedAt: number): CompletionRequest => ({
    documentId: 'd-1',
    type: 'demand',
    items: items(60),
    timeline: { startedAt: 1, completedAt },
    role: 'checker',
  })

  it('is answered as the first time and carried out once; another finish is judged anew', async () => {
    service.desk({
      rolesEnabled: true,
      worker: { roles: ['checker'], activeRole: 'checker' },
      stages: { 'd-1': { stage: 'collected' } },
    })
    service.scenarios({ plans: { checked: [{ type: 'apply' }] }, stuck: true })
    const first = await completeDocument(checked(1000))
    // Sent again whole, as the queue does after the first answer was lost.
    expect(await completeDocument(checked(1000))).toEqual(first)
    expect(first).toMatchObject({ stage: 'checked', scenario: { queued: 1 } })
    expect(service.scenariosState().runs).toHaveLength(1)
    await expect(completeDocument(checked(2000))).rejects.toMatchObject({ info: { code: 'wrong-stage' } })
    expect(service.completionsState()).toMatchObject({ completed: { 'd-1': 1 }, repeated: { 'd-1': 1 } })
  })
})

describe('a completion whose connection breaks between pages', () => {
  it.each([1, 2])(
    'after page %i of 3: the send fails, no later page reaches the service, and sent again whole it is carried out once',
    async (cutAfter) => {
      const store = useSocketStore()
      const request = { ...base, items: items(120), timeline: { completedAt: 1000 } }
      service.timeAnswers('completeDocument', [...Array<object>(cutAfter - 1).fill({}), { closeAfter: true }])
      await expect(completeDocument(request)).rejects.toThrow(TIMEOUT)
      await waitFor(() => store.isConnected, 'reconnect')
      await roundTrip(service)
      expect(pagesSent().map((m) => m.p.page)).toEqual(Array.from({ length: cutAfter }, (_, i) => i + 1))

      await completeDocument(request)
      expect(service.completionsState()).toMatchObject({
        completed: { 'd-1': 1 },
        receipts: { 'd-1': cutAfter + 3 },
      })
    },
  )
})
