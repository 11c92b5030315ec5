// @vitest-environment node
// Pairing replies with requests by name alone, against the stand-in over real
// Socket.IO: an answer that never comes, comes late, or is owed on a
// connection that ended never settles or swallows another request's answer.
import { beforeEach, describe, expect, it } from 'vitest'
import { completeDocument } from '../documents/completeDocument'
import { connectSocket, dropServiceSocket, getServiceSocket } from './connection'
import { TIMEOUT } from './errors'
import { command } from './requests'
import { useSocketStore } from './socketStore'
import { connectTo, standInForFile, waitFor } from '../../test-support/standIn'

const service = await standInForFile()
beforeEach(() => {
  service.assortment({
    items: [
      { barcodes: ['4600000000011'], name: 'Первый' },
      { barcodes: ['4600000000028'], name: 'Второй' },
    ],
  })
})

// A request limit far beyond any case's own: a request that ends before it
// ended for the reason the case names.
const UNREACHED_MS = 600_000
const lookUp = (barcode: string, limitMs?: number) => command('barcodeCheck', { barcode }, limitMs)
const sentBarcodes = () => service.received().filter((m) => m.c === 'barcodeCheck').length

describe('the next request of a name after one whose answer did not come', () => {
  it.each([
    ['never answered', { withhold: true }],
    ['answered late', { delayMs: 300 }],
  ])('%s: gets its own answer, within one more limit', async (_case, timing) => {
    await connectTo(service)
    service.timeAnswers('barcodeCheck', [timing])
    await expect(lookUp('4600000000011', 200)).rejects.toThrow(TIMEOUT)
    // Waits its turn: the first request still owes an answer. Its own answer
    // comes before its own limit, so the first one's name was given up.
    const next = lookUp('4600000000028', UNREACHED_MS)
    expect(sentBarcodes()).toBe(1)
    await expect(next).resolves.toEqual({ found: true, name: 'Второй' })
    // Nothing is left to settle the request after it.
    await expect(lookUp('4600000000011')).resolves.toEqual({ found: true, name: 'Первый' })
  })

  it('unanswered before a reconnect: the ended connection owes nothing, so the next request goes at once', async () => {
    await connectTo(service)
    service.timeAnswers('barcodeCheck', [{ withhold: true }])
    // A limit no run reaches: only the end of the connection can fail the
    // first request, and the name it held is free for the next at once, not
    // after one more of its limits.
    const first = expect(lookUp('4600000000011', UNREACHED_MS)).rejects.toThrow(TIMEOUT)
    await waitFor(() => sentBarcodes() === 1, 'first request')
    service.disconnect()
    await waitFor(() => !useSocketStore().isConnected, 'drop')
    await waitFor(() => useSocketStore().isConnected, 'reconnection')
    await first
    const next = lookUp('4600000000028')
    await waitFor(
      () => sentBarcodes() === 2,
      'the next request sent without waiting out the first one’s limit',
    )
    await expect(next).resolves.toEqual({ found: true, name: 'Второй' })
  })

  it('a request waiting its turn when the connection object is replaced goes out on the new one', async () => {
    await connectTo(service)
    service.timeAnswers('barcodeCheck', [{ withhold: true }])
    const first = expect(lookUp('4600000000011', UNREACHED_MS)).rejects.toThrow(TIMEOUT)
    await waitFor(() => sentBarcodes() === 1, 'first request')
    const next = lookUp('4600000000028', UNREACHED_MS)
    dropServiceSocket()
    connectSocket()
    await first
    await expect(next).resolves.toEqual({ found: true, name: 'Второй' })
  })
})

describe('several requests at once', () => {
  it('two names interleaved: one name waiting for a late answer does not hold up the other', async () => {
    await connectTo(service)
    service.timeAnswers('barcodeCheck', [{ withhold: true }])
    await expect(lookUp('4600000000011', 300)).rejects.toThrow(TIMEOUT)
    const barcode = lookUp('4600000000028', UNREACHED_MS)
    const employees = await command('employeeList')
    expect(employees).toHaveProperty('items')
    // The barcode lookup is still waiting for the first one's answer.
    expect(sentBarcodes()).toBe(1)
    service.push('barcodeCheck.result', { found: false, late: true })
    await expect(barcode).resolves.toEqual({ found: true, name: 'Второй' })
  })

  it('requests of one name go one at a time, each settled by its own answer', async () => {
    await connectTo(service)
    service.timeAnswers('barcodeCheck', [{ delayMs: 200 }])
    const answers = await Promise.all([lookUp('4600000000011'), lookUp('4600000000028'), lookUp('0')])
    expect(answers).toEqual([
      { found: true, name: 'Первый' },
      { found: true, name: 'Второй' },
      { found: false },
    ])
  })

  it('a finish beside a queue flush: each completion takes its own answers', async () => {
    await connectTo(service)
    service.desk({ rolesEnabled: true, stages: { 'doc-b': { stage: 'new' } } })
    // The first page of the first finish is answered late; the second finish is refused at once.
    service.timeAnswers('completeDocument', [{ delayMs: 300 }])
    const timeline = { completedAt: 1_700_000_000_000 }
    const items = Array.from({ length: 60 }, (_, i) => ({ id: `p${i}`, checked: 1 }))
    const finish = completeDocument({
      documentId: 'doc-a',
      type: 'customerorder',
      items,
      timeline,
      role: 'collector',
    })
    const flush = completeDocument({
      documentId: 'doc-b',
      type: 'customerorder',
      items: [],
      timeline,
      role: 'checker',
    })
    const [finished, flushed] = await Promise.allSettled([finish, flush])
    expect(finished).toEqual({ status: 'fulfilled', value: { stage: 'collected' } })
    expect(flushed).toMatchObject({ status: 'rejected', reason: { info: { code: 'wrong-stage' } } })
    expect(service.completionsState().completed).toEqual({ 'doc-a': 1 })
    expect(getServiceSocket().commandListeners.has('completeDocument.result')).toBe(false)
  })
})
