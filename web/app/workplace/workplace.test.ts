// @vitest-environment happy-dom
// The workplace's session against the stand-in service: loading from the
// cache and then fresh, scans during a slow refresh, undo, restoring.
import 'fake-indexeddb/auto'
import { afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest'
import { useDocumentStore } from '../documents/documentStore'
import { installDocuments } from '../wiring/documents'
import { writeCachedDocument } from '../documents/dataCache'
import { readPosition, toListDocument, type DocumentPosition } from '../documents/records'
import { connectTo, standInForFile, waitFor } from '../../test-support/standIn'
import { GS } from '../scanning/markCode'
import { purgeStaleMarkHistory, recordSentMarks } from './markHistory'
import { loadScanState, purgeStaleScanStates, scanStateKeeper, scanStatesSettled } from './scanState'
import { WORK_LOAD_FAILED, WorkSession, droppedPositionsText } from './workSession'

const DAY = 24 * 60 * 60 * 1000
const GTIN = '04601234567890'
const mark = (serial: string) => `01${GTIN}21${serial}${GS}93abcd`

const items = [
  { id: 'cup', name: 'Кружка', code: 'K-1', barcodes: ['4600000000011'], quantity: 2 },
  { id: 'tea', name: 'Чай', code: 'T-2', barcodes: [GTIN], quantity: 2, markable: true },
  { id: 'jam', name: 'Варенье', code: 'J-3', barcodes: ['4600000000035'], quantity: 1 },
]

const opened: WorkSession[] = []

function open(documentId = 'order-1', reported: string[] = []) {
  const store = useDocumentStore()
  const document = toListDocument({ id: documentId, type: 'order', number: '1', status: 'pending' })
  store.replaceTypeDocuments('order', [document])
  store.setCurrentDocument(store.documents[0]!)
  const session = new WorkSession(store.currentDocument!, {
    saveDraft: () => true,
    reportResult: (_ok, text) => reported.push(text),
  })
  opened.push(session)
  return session
}

function cached(list: Record<string, unknown>[]): DocumentPosition[] {
  return list.map((item) => readPosition(item, ''))
}

function counts(session: WorkSession) {
  return Object.fromEntries(session.positions.map((p) => [p.assortmentId, p.checked]))
}

const service = await standInForFile()
beforeAll(() => {
  installDocuments()
})
beforeEach(async () => {
  localStorage.clear()
  service.setFixtures({ pageSize: 50, documents: { 'order-1': items } })
  await connectTo(service)
})
afterEach(async () => {
  // Saves are made once per burst; closing writes what is pending, before the next test starts.
  for (const session of opened.splice(0)) session.close({ keepPositions: true })
  await scanStatesSettled()
})

describe('scanning', () => {
  it('counts, refuses and takes back as the worker scans', async () => {
    const reported: string[] = []
    const session = open('order-1', reported)
    await session.open()
    for (const code of [
      '4600000000011',
      '04600000000011',
      '4600000000011',
      mark('AAA'),
      mark('AAA'),
      '999',
    ]) {
      session.handleScan(code)
    }
    expect(counts(session)).toEqual({ cup: 3, tea: 1, jam: 0 })
    expect(reported).toEqual([
      '✅ Кружка (1/2)',
      '✅ Кружка (2/2)',
      '⚠️ Лишнее: Кружка',
      '✅ Чай (1/2)',
      'Этот код уже сканировали: Чай',
      'Нет в документе: 999',
    ])
    session.handleScan(GTIN)
    expect(reported.at(-1)).toBe('Отсканируйте марку: Чай')
    expect(useDocumentStore().currentDocument).toMatchObject({ totalPositions: 3, checkedPositions: 1 })

    session.state.undoMode = true
    session.handleScan(mark('AAA'))
    expect(session.register.size).toBe(0)
    expect(counts(session).tea).toBe(0)
    session.state.undoMode = false
    session.handleScan(mark('AAA'))
    expect(counts(session).tea).toBe(1)
  })

  it('takes a mark back from the position it was counted for', async () => {
    // Two positions share the GTIN: the index picks the later one, the mark belongs to the earlier.
    service.setFixtures({
      documents: {
        'order-1': [
          { id: 'tea', name: 'Чай', barcodes: [GTIN], quantity: 1, markable: true },
          { id: 'tea2', name: 'Чай 2', barcodes: [], quantity: 1, markable: true },
        ],
      },
    })
    const session = open()
    await session.open()
    session.handleScan(mark('S1'))
    expect(counts(session)).toEqual({ tea: 1, tea2: 0 })
    session.positions[1]!.barcodes.push(GTIN)
    session.positionsChanged()
    session.state.undoMode = true
    session.handleScan(mark('S1'))
    expect(counts(session)).toEqual({ tea: 0, tea2: 0 })
  })

  it('plus adds and minus takes the last mark', async () => {
    const session = open()
    await session.open()
    session.handleScan(mark('M1'))
    session.handleScan(mark('M2'))
    session.step(1)
    expect(session.state.feedback?.message).toBe('Отсканируйте марку — количество считается по маркам')
    session.step(-1)
    expect(counts(session).tea).toBe(1)
    expect(session.register.marksOf('tea')).toEqual([mark('M1')])
    session.handleScan(mark('M2'))
    expect(counts(session).tea).toBe(2)
  })
})

describe('loading and progress', () => {
  it('works on the cached contents at once and keeps the scans made during a slow refresh', async () => {
    writeCachedDocument('order-1', cached(items.slice(0, 2)))
    service.script('subscribeDocument', [
      { payload: { documentId: 'order-1', items, total: 3, final: true }, delayMs: 300 },
    ])
    const session = open()
    const opening = session.open()
    expect(session.state.cacheTime).not.toBeNull()
    session.handleScan('4600000000011')
    session.handleScan(mark('X1'))
    session.handleScan(mark('X1'))
    await opening
    expect(session.state.cacheTime).toBeNull()
    expect(session.positions).toHaveLength(3)
    expect(counts(session)).toEqual({ cup: 1, tea: 1, jam: 0 })
    expect(session.register.identities()).toEqual([`${GTIN}:X1`])
    session.saveNow()
    expect(loadScanState('order-1')).toMatchObject({
      checked: { cup: 1, tea: 1 },
      marks: { tea: [mark('X1')] },
    })
  })

  it.each([
    [
      'with nothing cached says the load failed, never that the document is empty',
      false,
      WORK_LOAD_FAILED,
      0,
    ],
    ['with a cached copy goes on working on it', true, '', 2],
  ])('a refused load %s', async (_name, withCache, emptyText, shown) => {
    if (withCache) writeCachedDocument('order-1', cached(items.slice(0, 2)))
    service.script('subscribeDocument', [{ payload: { error: 'Нет доступа', errorCode: 'forbidden' } }])
    const session = open()
    await session.open()
    expect(session.state.emptyText).toBe(emptyText)
    expect(session.positions).toHaveLength(shown)
  })

  it('keeps only the counted positions, and one taken back to zero reopens at zero', async () => {
    const first = open()
    await first.open()
    first.handleScan('4600000000011')
    first.handleScan('4600000000035')
    first.step(-1)
    first.saveNow()
    expect(loadScanState('order-1')?.checked).toEqual({ cup: 1 })
    first.close({ keepPositions: false })
    const second = open()
    await second.open()
    expect(counts(second)).toEqual({ cup: 1, tea: 0, jam: 0 })
  })

  it('drops the scans of a position the fresh contents no longer have, and says so', async () => {
    writeCachedDocument('order-1', cached(items))
    service.script('subscribeDocument', [
      { payload: { documentId: 'order-1', items: items.slice(0, 1), total: 1, final: true }, delayMs: 200 },
    ])
    const session = open()
    const opening = session.open()
    session.handleScan(mark('Y1'))
    session.handleScan('4600000000035')
    await opening
    expect(session.register.size).toBe(0)
    expect(session.state.feedback?.message).toBe(droppedPositionsText(['Чай', 'Варенье']))
  })

  it('restores counts and marks when the document is opened again', async () => {
    const first = open()
    await first.open()
    first.handleScan('4600000000011')
    first.handleScan(mark('R1'))
    first.close({ keepPositions: false })
    const second = open()
    await second.open()
    expect(counts(second)).toEqual({ cup: 1, tea: 1, jam: 0 })
    second.handleScan(mark('R1'))
    expect(second.state.feedback?.message).toBe('Этот код уже сканировали: Чай')
  })

  it('a checker gets fresh contents measured against what was collected', async () => {
    service.desk({ rolesEnabled: true, worker: { roles: ['checker'], activeRole: 'checker' } })
    service.setFixtures({ documents: { 'order-1': [{ ...items[0], quantity: 5, collectedQuantity: 3 }] } })
    const { useRolesStore } = await import('../documents/rolesStore')
    const { command } = await import('../realtime')
    useRolesStore().applyIdentification(await command('deviceWhoAmI'))
    const session = open()
    session.document.stage = 'collected'
    await session.open()
    expect(session.checking).toBe(true)
    expect(session.positions[0]).toMatchObject({ required: 3, orderedQuantity: 5 })
  })
})

describe('progress kept on the device', () => {
  it('forgets scan states after 30 days and unreadable ones at start', () => {
    const now = Date.now()
    localStorage.setItem(
      'vn_scan_state:old',
      JSON.stringify({ checked: {}, marks: {}, updatedAt: now - 31 * DAY }),
    )
    localStorage.setItem(
      'vn_scan_state:new',
      JSON.stringify({ checked: { a: 1 }, marks: {}, updatedAt: now - 29 * DAY }),
    )
    localStorage.setItem('vn_scan_state:bad', '{')
    expect(purgeStaleScanStates(now)).toBe(2)
    expect(loadScanState('new', now)?.checked).toEqual({ a: 1 })
    expect(loadScanState('new', now + 2 * DAY)).toBeNull()
  })

  it('brings back a state localStorage lost', async () => {
    const session = open()
    await session.open()
    session.handleScan('4600000000011')
    await waitFor(() => localStorage.getItem('vn_scan_state:order-1') !== null)
    await scanStatesSettled()
    localStorage.clear()
    await scanStateKeeper.restore()
    expect(loadScanState('order-1')?.checked.cup).toBe(1)
  })

  it('keeps a cleared state cleared when a crash took the removal from localStorage', async () => {
    const session = open()
    await session.open()
    session.handleScan('4600000000011')
    await waitFor(() => localStorage.getItem('vn_scan_state:order-1') !== null)
    await scanStatesSettled()
    const before = localStorage.getItem('vn_scan_state:order-1')!
    await session.forgetProgress()
    // The engine's delayed localStorage batch never held the removal.
    localStorage.setItem('vn_scan_state:order-1', before)
    await scanStateKeeper.restore()
    expect(loadScanState('order-1')).toBeNull()
  })

  it('keeps sent marks for 90 days', () => {
    const now = Date.now()
    recordSentMarks([`${GTIN}:A`, `${GTIN}:B`, 'no-colon'], now - 91 * DAY)
    recordSentMarks([`${GTIN}:B`], now)
    expect(purgeStaleMarkHistory(now)).toBe(1)
    expect(JSON.parse(localStorage.getItem('vn_mark_history')!)).toEqual({ [GTIN]: { B: now } })
  })
})
