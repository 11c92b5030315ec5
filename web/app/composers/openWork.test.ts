// @vitest-environment happy-dom
// A document opened for work as the workplace puts it together, against the
// stand-in service: the count that completes the document finishes it by
// itself, once; nothing else does. The workplace screen opens its route's
// document so, counts the scanner's codes there and tells the scanner how
// each ended; left, it forgets the open document and starts no finish.
import 'fake-indexeddb/auto'
import { mount, type VueWrapper } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest'
import { h, ref } from 'vue'
import { RouterView, createMemoryHistory, createRouter } from 'vue-router'
import { setCurrentAccount } from '../accounts/currentAccount'
import { useDocumentStore } from '../documents/documentStore'
import { toListDocument } from '../documents/records'
import { AUTO_FINISH_DELAY_MS } from '../finishing/finishFlow'
import { useSettingsStore } from '../settings/settingsStore'
import { installDocuments } from '../wiring/documents'
import { scanStatesSettled } from '../workplace/scanState'
import { connectTo, standInForFile, waitFor } from '../../test-support/standIn'
import { openWork, type OpenWork } from './openWork'
import { useWorkplace } from './workplace'

const CUP = '4600000000011'
const JAM = '4600000000035'
const items = [
  { id: 'cup', name: 'Кружка', barcodes: [CUP], quantity: 1 },
  { id: 'jam', name: 'Варенье', barcodes: [JAM], quantity: 1 },
]

const opened: OpenWork[] = []
let shown: VueWrapper | null = null

function listOrder() {
  const store = useDocumentStore()
  store.replaceTypeDocuments('order', [
    toListDocument({ id: 'order-1', type: 'order', number: '7', status: 'pending' }),
  ])
  store.setCurrentDocument(store.documents[0]!)
  return store
}

async function openOrder() {
  const store = listOrder()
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
  shown?.unmount()
  shown = null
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

/** The workplace screen on the order's route, as its view holds it, once the order's positions are in. */
async function showScreen() {
  listOrder()
  const scanner = { focus: vi.fn(), reportResult: vi.fn() }
  let screen!: ReturnType<typeof useWorkplace>
  const view = {
    setup() {
      screen = useWorkplace({ scanner: ref(scanner), camera: ref(null) })
      return () => null
    },
  }
  const router = createRouter({
    history: createMemoryHistory(),
    routes: [{ path: '/documents/:id', component: view }],
  })
  await router.push('/documents/order-1')
  shown = mount({ render: () => h(RouterView) }, { global: { plugins: [router] } })
  await waitFor(() => screen.positions.length === items.length, 'the order opened on the screen')
  return { screen, scanner }
}

describe('the workplace screen', () => {
  it("opens its route's document and counts the scanner's codes in it", async () => {
    const { screen, scanner } = await showScreen()
    expect(screen.session?.document.id).toBe('order-1')
    expect(localStorage.getItem('vn_open_document')).toContain('order-1')
    screen.onScan(CUP)
    expect(screen.session?.position('cup')?.checked).toBe(1)
    expect(scanner.reportResult).toHaveBeenLastCalledWith(true, expect.any(String))
    screen.onScan('4600000000999')
    expect(scanner.reportResult).toHaveBeenLastCalledWith(false, expect.any(String))
  })

  it('left, forgets the open document and starts no automatic finish after it', async () => {
    const { screen } = await showScreen()
    fakeTimers()
    screen.onScan(CUP)
    screen.onScan(JAM)
    shown!.unmount()
    shown = null
    vi.advanceTimersByTime(AUTO_FINISH_DELAY_MS)
    expect(screen.flow?.state.running).toBe(false)
    expect(localStorage.getItem('vn_open_document')).toBeNull()
    expect(completions()).toHaveLength(0)
  })
})
