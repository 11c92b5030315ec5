// @vitest-environment happy-dom
// A document opened for work as the workplace puts it together, against the
// stand-in service: the count that completes the document finishes it by
// itself, once; nothing else does.
import 'fake-indexeddb/auto'
import { createPinia, setActivePinia } from 'pinia'
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest'
import { setCurrentAccount } from '../accounts/currentAccount'
import { useDocumentStore } from '../documents/documentStore'
import { toListDocument } from '../documents/records'
import { AUTO_FINISH_DELAY_MS } from '../finishing/finishFlow'
import { useSettingsStore } from '../settings/settingsStore'
import { installDocuments } from '../wiring/documents'
import { scanStatesSettled } from '../workplace/scanState'
import { connectTo, standInForFile, waitFor } from '../../test-support/standIn'
import { openWork, type OpenWork } from './openWork'

const CUP = '4600000000011'
const JAM = '4600000000035'
const items = [
  { id: 'cup', name: 'Кружка', barcodes: [CUP], quantity: 1 },
  { id: 'jam', name: 'Варенье', barcodes: [JAM], quantity: 1 },
]

const opened: OpenWork[] = []

async function openOrder() {
  const store = useDocumentStore()
  store.replaceTypeDocuments('order', [
    toListDocument({ id: 'order-1', type: 'order', number: '7', status: 'pending' }),
  ])
  store.setCurrentDocument(store.documents[0]!)
  const back = vi.fn()
  const work = openWork(store.currentDocument!, { saveDraft: () => true, reportResult: () => {} }, back)
  opened.push(work)
  await work.session.open()
  return { work, back }
}

/** Lets `ms` of the automatic finish's wait pass; true once a finish has started. */
function finishStarted(work: OpenWork, ms = AUTO_FINISH_DELAY_MS): boolean {
  vi.advanceTimersByTime(ms)
  return work.flow.state.running
}

const fakeTimers = () => vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] })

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
  setCurrentAccount({ id: 'acc', name: 'Иван Петров' })
  service.setFixtures({ pageSize: 50, documents: { 'order-1': items } })
  await connectTo(service)
  useSettingsStore().work.autoComplete = true
})
afterEach(async () => {
  vi.useRealTimers()
  for (const work of opened.splice(0)) {
    work.stop()
    work.session.close({ keepPositions: true })
  }
  await scanStatesSettled()
})

describe('the automatic finish of a document opened for work', () => {
  it.each([
    ['the scan of its last item', (work: OpenWork) => work.scan(JAM)],
    [
      'the "+" of its last position',
      (work: OpenWork) => {
        work.session.focusPosition('jam')
        work.step(1)
      },
    ],
  ])('starts once, after %s and not before', async (_name, complete) => {
    const { work, back } = await openOrder()
    fakeTimers()
    work.scan(CUP)
    expect(finishStarted(work)).toBe(false)
    complete(work)
    expect(finishStarted(work, AUTO_FINISH_DELAY_MS - 1)).toBe(false)
    expect(finishStarted(work, 1)).toBe(true)
    vi.useRealTimers()
    await waitFor(() => back.mock.calls.length > 0, 'the way back after the finish')
    fakeTimers()
    work.scan(JAM)
    work.step(1)
    expect(finishStarted(work)).toBe(false)
    expect(completions()).toHaveLength(1)
    expect(back).toHaveBeenCalledTimes(1)
  })

  it.each([
    ['a code the document does not have', (work: OpenWork) => work.scan('4600000000999')],
    [
      'an undo that leaves every position complete',
      (work: OpenWork) => {
        work.session.state.undoMode = true
        work.scan(CUP)
      },
    ],
  ])('does not start after %s', async (_name, act) => {
    const { work } = await openOrder()
    // Completed with the setting off: only what follows may start a finish.
    useSettingsStore().work.autoComplete = false
    for (const code of [CUP, CUP, JAM]) work.scan(code)
    useSettingsStore().work.autoComplete = true
    fakeTimers()
    act(work)
    expect(finishStarted(work)).toBe(false)
    expect(work.flow.button().enabled).toBe(true)
  })
})
