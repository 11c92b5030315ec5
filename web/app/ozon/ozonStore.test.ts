// @vitest-environment happy-dom
// The Ozon store against the stand-in service over the real wire, printing
// through a stand-in page bridge: shipping after assembly, the label with its
// not-ready retries and its push, product labels and the load interval.
import { afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest'
import { deployment } from '../config'
import { writeAccountMode } from '../documents/accountMode'
import { useDocumentStore } from '../documents/documentStore'
import { toListDocument, type DocumentPosition } from '../documents/records'
import { connectTo, roundTrip, standInForFile, waitFor } from '../../test-support/standIn'
import { useSettingsStore } from '../settings/settingsStore'
import { installFakeShell, removeFakeShell, type Posted } from '../../test-support/fakeShell'
import { LOAD_INTERVAL_MS, useOzonStore } from './ozonStore'

const PDF = btoa('%PDF-1.4 label')
const POSTING = '12345678-0001-1'
const ID = `ozon:555:${POSTING}`

let bridge: Posted[]

const sent = (name: string) => service.received().filter((m) => m.c === name)
const prints = () => bridge.filter((m) => m.cmd === 'print_bytes')

/** The open document as the workplace holds it: an Ozon posting waiting for assembly. */
function openPosting() {
  const document = toListDocument({
    id: ID,
    type: 'shipment',
    number: POSTING,
    postingNumber: POSTING,
    status: 'awaiting_packaging',
    source: 'ozon',
    clientId: '555',
  })
  const documents = useDocumentStore()
  documents.ozonDocuments = [document]
  documents.setCurrentDocument({ ...document })
  useOzonStore().adoptDocuments([document])
  return document
}

const service = await standInForFile()
beforeAll(async () => {
  deployment.labelHost = 'labels.invalid'
})
beforeEach(async () => {
  localStorage.clear()
  writeAccountMode({ moysklad: false }, false)
  await connectTo(service)
  service.ozon({
    shops: [{ clientId: '555', title: 'Мой магазин' }],
    postings: [{ postingNumber: POSTING, clientId: '555', status: 'awaiting_packaging' }],
  })
  bridge = installFakeShell(async (m) => {
    if (m.cmd === 'plugin:http|fetch') return 7
    if (m.cmd === 'plugin:http|fetch_send') return { status: 200 }
    if (m.cmd === 'plugin:http|fetch_read_body') return { __varnoketBytes: PDF }
    return null
  })
  const print = useSettingsStore().print
  print.printerName = 'Label'
  print.ozonAutoPrint = true
})
afterEach(() => {
  removeFakeShell()
})

describe('after assembly', () => {
  it('ships the posting, then fetches its label and prints it once', async () => {
    const document = openPosting()
    const ozon = useOzonStore()
    expect(await ozon.completeAndShip(ID, document)).toBe(true)
    expect(sent('ozonShip').map((m) => m.p)).toEqual([{ documentId: ID }])
    expect(useDocumentStore().currentDocument?.ozonStatus).toBe('awaiting_deliver')
    expect(useDocumentStore().ozonDocuments[0]?.ozonStatus).toBe('awaiting_deliver')
    await waitFor(() => ozon.labelNote?.tone === 'ok', 'the printed label')
    expect(ozon.labelNote?.text).toBe('Этикетка отправлена на принтер')
    expect(sent('ozonLabel').map((m) => m.p)).toEqual([
      { postingNumber: POSTING, clientId: '555', source: 'ozon' },
    ])
    expect(prints()).toHaveLength(1)
    expect(prints()[0]!.args).toMatchObject({ printerName: 'Label', copies: 1 })
    expect(useSettingsStore().print.labelsPrinted).toBe(true)
    expect(ozon.awaiting.has(ID)).toBe(false)
  })

  it('counts a posting that had moved on as shipped, and refuses a second ship while one runs', async () => {
    service.ozon({ postings: [{ postingNumber: POSTING, clientId: '555', status: 'awaiting_deliver' }] })
    openPosting()
    const ozon = useOzonStore()
    const [first, second] = await Promise.all([ozon.shipPosting(ID), ozon.shipPosting(ID)])
    expect(first).toEqual({ shipped: true, tone: 'ok', text: '' })
    expect(second).toEqual({ shipped: false, tone: 'error', text: '' })
    expect(sent('ozonShip')).toHaveLength(1)
    expect(ozon.postingFor(ID)?.status).toBe('awaiting_deliver')
  })

  it('tells the worker to switch auto-printing on and asks for nothing', async () => {
    useSettingsStore().print.ozonAutoPrint = false
    const document = openPosting()
    const result = await useOzonStore().onDocumentCompleted(ID, document)
    expect(result).toEqual({
      action: 'off',
      note: `Заказ Ozon ${POSTING}: этикетка не печаталась — включите «Печатать этикетку Ozon после сборки» в настройках печати`,
    })
    await roundTrip(service)
    expect(sent('ozonLabel')).toEqual([])
  })
})

describe('the label', () => {
  it('asks again while Ozon prepares it and prints when it is ready', async () => {
    service.ozon({ labelNotReady: 2, retryAfterSec: 0.01 })
    openPosting()
    const note = await useOzonStore().requestLabel(ID)
    expect(note).toEqual({ tone: 'ok', text: 'Этикетка отправлена на принтер' })
    expect(sent('ozonLabel')).toHaveLength(3)
    expect(prints()).toHaveLength(1)
    expect(useOzonStore().preparing[ID]).toBe(false)
  })

  it('gives up after 6 attempts with the warning to press print later', async () => {
    service.ozon({ labelNotReady: 10, retryAfterSec: 0.01 })
    openPosting()
    const note = await useOzonStore().requestLabel(ID)
    expect(note).toEqual({
      tone: 'warning',
      text: 'Ozon еще не подготовил этикетку — нажмите печать через минуту',
    })
    expect(sent('ozonLabel')).toHaveLength(6)
    expect(prints()).toEqual([])
  })

  it('prints a label awaited from the push once it arrives', async () => {
    service.script('ozonLabel', [{ payload: { pending: true } }])
    const document = openPosting()
    const ozon = useOzonStore()
    ozon.listen()
    const result = await ozon.onDocumentCompleted(ID, document)
    expect(result.note).toBe('Ozon еще готовит этикетку — напечатаем, как будет готова')
    expect(ozon.awaiting.has(ID)).toBe(true)
    service.push('labelReady.push', { postingNumber: POSTING, labelUrl: 'https://labels.invalid/ready.pdf' })
    await waitFor(() => ozon.labelNote?.tone === 'ok', 'the pushed label')
    expect(ozon.labelNote?.text).toBe(`Этикетка Ozon ${POSTING} напечатана`)
    expect(ozon.awaiting.has(ID)).toBe(false)
    expect(prints()).toHaveLength(1)
    ozon.stop()
  })

  it('refuses a link from a host the application does not know', async () => {
    service.script('ozonLabel', [{ payload: { labelUrl: 'https://elsewhere.example/1.pdf' } }])
    openPosting()
    const note = await useOzonStore().requestLabel(ID)
    expect(note.tone).toBe('error')
    expect(note.text).toContain('Домен elsewhere.example не разрешен в приложении')
    expect(prints()).toEqual([])
  })
})

describe('product labels', () => {
  const position = (assortmentId: string, name: string, required: number) =>
    ({ assortmentId, name, required }) as DocumentPosition

  it('prints the required number of copies, one at least, at most what the host takes', async () => {
    service.ozon({ productLabels: { none: { errorCode: 'no-barcode' } } })
    openPosting()
    const result = await useOzonStore().printAllProductLabels(ID, [
      position('cup', 'Кружка', 3),
      position('pad', 'Блокнот', 0),
      position('box', 'Коробка', 250),
      position('none', 'Чехол', 1),
    ])
    expect(prints().map((m) => m.args.copies)).toEqual([3, 1, 100])
    expect(result).toEqual({
      tone: 'warning',
      text: 'Товар «Коробка»: напечатано 100 этикеток из 250 — остальные напечатайте еще раз. У товара «Чехол» в Ozon нет штрихкода',
    })
  })
})

describe('loading postings', () => {
  it('matches documents by number, and loads again only after 5 minutes unless forced', async () => {
    writeAccountMode({ moysklad: true }, false)
    const ozon = useOzonStore()
    const documents = [
      { id: 'ms-1', number: `Отгрузка ${POSTING}` },
      { id: 'ms-2', number: '00042' },
    ]
    await ozon.sync(documents)
    expect(ozon.postingFor('ms-1')).toMatchObject({ postingNumber: POSTING, status: 'awaiting_packaging' })
    expect(ozon.summary).toBe('Найдено 1 заказ Ozon, этикетки запрашиваются при сборке')
    await ozon.sync(documents)
    expect(sent('ozonPostings')).toHaveLength(1)
    ozon.loadedAt = Date.now() - LOAD_INTERVAL_MS - 1
    await ozon.sync(documents)
    await ozon.sync(documents, { force: true })
    expect(sent('ozonPostings')).toHaveLength(3)
  })

  it('keeps the earlier matches when a load fails, and says when no shop is connected', async () => {
    const ozon = useOzonStore()
    await ozon.sync([{ id: 'ms-1', number: POSTING }])
    service.script('ozonPostings', [{ payload: { error: 'Ozon недоступен' } }])
    await ozon.sync([], { force: true })
    expect(ozon.error).toBe('Ozon недоступен')
    expect(ozon.isOzon('ms-1')).toBe(true)
    service.ozon({ shops: [] })
    await ozon.sync([], { force: true })
    expect(ozon.configured).toBe(false)
  })
})
