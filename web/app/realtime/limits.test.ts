// @vitest-environment node
// Time limits run on fake timers against a service that never answers.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { catalogue } from '../catalogue/catalogue'
import { getServiceSocket } from './connection'
import { getDocumentList } from '../documents/documentList'
import { configureRealtime } from './hooks'
import { command, deauthorizeDevice } from './requests'
import { freshState } from '../../test-support/standIn'
import { withTimeout } from './withTimeout'

beforeEach(() => {
  freshState()
  // Nothing listens on the discard port: every request waits until its limit.
  configureRealtime({ serviceUrl: 'http://127.0.0.1:9' })
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval'] })
})
afterEach(() => {
  freshState()
  vi.useRealTimers()
})

function track<T>(promise: Promise<T>) {
  const state = { settled: false, error: undefined as unknown }
  promise.then(
    () => (state.settled = true),
    (e: unknown) => {
      state.settled = true
      state.error = e
    },
  )
  return state
}

async function expectLimit(start: () => Promise<unknown>, limitMs: number) {
  const state = track(start())
  await vi.advanceTimersByTimeAsync(limitMs - 1)
  expect(state.settled).toBe(false)
  await vi.advanceTimersByTimeAsync(1)
  expect(state.settled).toBe(true)
  expect((state.error as Error).message).toBe('timeout')
  // The request that timed out is no longer waiting to be sent.
  expect(getServiceSocket().socket.sendBuffer).toEqual([])
}

describe('time limits of the catalogue', () => {
  it.each([
    ['documentStart', 15000, () => command('documentStart', { documentId: 'd', type: 't' })],
    ['finishQuestions', 10000, () => command('finishQuestions', { documentId: 'd', type: 't', event: 'e' })],
    ['msReferenceGet', 30000, () => command('msReferenceGet', { kinds: ['store'] })],
    ['barcodeCheck', 10000, () => command('barcodeCheck', { barcode: '1' })],
    ['ozonShip', 45000, () => command('ozonShip', { documentId: 'd' })],
    ['deviceAuth', 25000, () => command('deviceAuth', { pin: '123-456' })],
    ['workerAuth', 5000, () => command('workerAuth', { method: 'pin', code: '1' })],
    ['phoneCodeRequest', 120000, () => command('phoneCodeRequest', { phone: '79990000000' })],
    ['getDocumentList at offset 0', 5000, () => getDocumentList({ type: 't' })],
    ['getDocumentList further on', 15000, () => getDocumentList({ type: 't', offset: 20 })],
  ])('%s fails with "timeout" at %i ms, not a millisecond before', async (_name, limitMs, start) => {
    await expectLimit(start, limitMs)
  })

  it('agrees with the table for the entries above', () => {
    expect(catalogue.documentStart.limitMs).toBe(15000)
    expect(catalogue.workerAuth.limitMs).toBe(5000)
    expect(catalogue.getDocumentList.firstPageLimitMs).toBe(5000)
  })

  it('signing the device out settles after 10 s without failing', async () => {
    getServiceSocket()
    const state = track(deauthorizeDevice())
    await vi.advanceTimersByTimeAsync(9999)
    expect(state.settled).toBe(false)
    await vi.advanceTimersByTimeAsync(1)
    expect(state).toEqual({ settled: true, error: undefined })
  })
})

describe('withTimeout', () => {
  it('defaults to 5 s and clears its timer when the answer comes first', async () => {
    const slow = track(withTimeout(() => new Promise(() => {})))
    await vi.advanceTimersByTimeAsync(4999)
    expect(slow.settled).toBe(false)
    await vi.advanceTimersByTimeAsync(1)
    expect((slow.error as Error).message).toBe('timeout')

    const before = vi.getTimerCount()
    await expect(withTimeout(async () => 'ok', 1000)).resolves.toBe('ok')
    expect(vi.getTimerCount()).toBe(before)
  })

  it('passes the failure of start through', async () => {
    await expect(withTimeout(() => Promise.reject(new Error('boom')), 1000)).rejects.toThrow('boom')
  })
})
