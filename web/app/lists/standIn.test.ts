// @vitest-environment happy-dom
// Loading lists and looking numbers up against the stand-in service over a real connection.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { useDocumentStore } from '../documents/documentStore'
import { useRolesStore } from '../documents/rolesStore'
import { command } from '../realtime'
import { connectTo, standInForFile } from '../../test-support/standIn'
import { useSettingsStore } from '../settings/settingsStore'
import { readCachedList } from '../documents/dataCache'
import { WRONG_LIST_SHAPE } from '../documents/documentList'
import { findInService } from './findInService'
import { useListLoadStore } from './listLoadStore'

const service = await standInForFile()
beforeEach(async () => {
  localStorage.clear()
  vi.spyOn(console, 'warn').mockImplementation(() => {})
  await connectTo(service)
})
afterEach(() => {
  vi.restoreAllMocks()
})

const orders = (n: number) =>
  Array.from({ length: n }, (_, i) => ({
    id: `o${i}`,
    type: 'order',
    number: String(i + 1).padStart(5, '0'),
    date: '2026-01-10T09:00:00',
    status: 'pending',
  }))

const listRequests = () =>
  service
    .received()
    .filter((m) => m.c === 'getDocumentList')
    .map((m) => m.p)

describe('the list load', () => {
  it('asks one page at a time up to the row budget and goes on with "Загрузить еще"', async () => {
    service.setFixtures({ pageSize: 100, documentLists: { order: orders(250) }, ozonConfigured: false })
    useSettingsStore().work.listAutoLoad = 100
    const load = useListLoadStore()
    const firstPage = vi.fn()
    await load.loadFirstPage('order', firstPage)

    expect(load.progress).toMatchObject({ phase: 'limit', loaded: 100, total: 250, more: true })
    expect(firstPage).toHaveBeenCalledTimes(1)
    expect(useDocumentStore().documents).toHaveLength(100)
    expect(useDocumentStore().ozonConfigured).toBe(false)
    expect(readCachedList('order')!.data).toHaveLength(100)

    await load.loadMore()
    await load.loadMore()
    expect(load.progress).toMatchObject({ phase: 'done', loaded: 250, more: false })
    expect(listRequests()).toEqual([
      { type: 'order', pages: true, maxPages: 1 },
      { type: 'order', pages: true, offset: 100, maxPages: 1 },
      { type: 'order', pages: true, offset: 200, maxPages: 1 },
    ])
    expect(firstPage).toHaveBeenCalledTimes(1)
  })

  it("sends the role's stage filter and the service lists only those stages", async () => {
    service.setFixtures({ pageSize: 100, documentLists: { order: orders(3) } })
    service.desk({
      rolesEnabled: true,
      worker: { roles: ['checker'], activeRole: 'checker' },
      stages: { o1: { stage: 'collected' } },
    })
    useRolesStore().applyIdentification(await command('deviceWhoAmI'))
    await useListLoadStore().loadFirstPage('order')
    expect(listRequests()[0]).toMatchObject({ stage: ['collected'] })
    expect(useDocumentStore().documents.map((d) => d.id)).toEqual(['o1'])
  })

  it('a list refused for want of the inventory system says so', async () => {
    service.script('getDocumentList', [
      { payload: { error: 'МойСклад не подключен', errorCode: 'ms-not-connected' } },
    ])
    const load = useListLoadStore()
    await load.loadFirstPage('order')
    expect(load.progress).toMatchObject({ phase: 'failed', note: 'Для этого нужен МойСклад' })
  })

  // The last page's total and next offset are read when they are counts and
  // left alone otherwise; only items that are not a list fail the list.
  it.each([
    { what: 'null', value: null, phase: 'done', offsets: [0], total: undefined },
    { what: 'missing', value: undefined, phase: 'done', offsets: [0], total: undefined },
    { what: 'a text', value: '2', phase: 'done', offsets: [0], total: undefined },
    { what: 'a number', value: 2, phase: 'done', offsets: [0, 2], total: 2 },
  ])('a page whose total and next offset are $what loads the list', async (c) => {
    service.setFixtures({ pageSize: 100, documentLists: { order: orders(2) } })
    service.script('getDocumentList', [
      { pages: [{ items: orders(2), final: true, total: c.value, nextOffset: c.value }] },
    ])
    const load = useListLoadStore()
    await load.loadFirstPage('order')
    expect(load.progress).toMatchObject({ phase: c.phase, loaded: 2, note: null })
    expect(load.progress.total).toBe(c.total)
    expect(useDocumentStore().documents.map((d) => d.id)).toEqual(['o0', 'o1'])
    expect(listRequests().map((p) => (p.offset as number | undefined) ?? 0)).toEqual(c.offsets)
  })

  it.each([
    ['a record', { o0: orders(1)[0] }],
    ['a text', 'o0'],
    ['null', null],
    ['missing', undefined],
  ])('a page whose items are %s fails the list and keeps the rows shown', async (_what, items) => {
    service.setFixtures({ pageSize: 100, documentLists: { order: orders(2) } })
    const load = useListLoadStore()
    await load.loadFirstPage('order')
    service.script('getDocumentList', [{ pages: [{ items, final: true, total: 2 }] }])
    await load.loadFirstPage('order')
    expect(load.progress).toMatchObject({ phase: 'failed', note: WRONG_LIST_SHAPE })
    expect(useDocumentStore().documents.map((d) => d.id)).toEqual(['o0', 'o1'])
  })

  it('a newer load makes the running one stale', async () => {
    service.setFixtures({ pageSize: 100, documentLists: { order: orders(2), shipment: [] } })
    service.script('getDocumentList', [
      { pages: [{ items: orders(2), final: true, total: 2 }], delayMs: 300 },
    ])
    const load = useListLoadStore()
    const first = load.loadFirstPage('order')
    const second = load.loadFirstPage('shipment')
    await Promise.all([first, second])
    expect(load.progress).toMatchObject({ type: 'shipment', phase: 'done' })
    expect(useDocumentStore().documents).toEqual([])
  })
})

describe('looking a number up in the inventory system', () => {
  beforeEach(() => {
    service.setFixtures({
      documentLists: { order: orders(3), shipment: [{ id: 's1', type: 'shipment', number: '00002' }] },
      outsideFilter: {
        order: [{ id: 'x1', type: 'order', number: '777', stateName: 'Отгружен' }],
        receiving: [{ id: 'r1', type: 'receiving', number: '5' }],
      },
    })
  })

  it.each([
    { type: 'order', text: ' 0002 ', ids: ['o1'], note: null },
    {
      type: 'order',
      text: '777',
      ids: [],
      note: 'Документ №777 есть в МоемСкладе, но его статус «Отгружен» не входит в статусы для сборки. Статусы настраиваются в МоемСкладе: Приложения → Варнокет → Настройки → Документы → «Заказ покупателя», пункт «Статусы документа…, при выборе которых потребуется проверка»',
    },
    {
      type: 'receiving',
      text: '5',
      ids: [],
      note: 'Документ №5 есть в МоемСкладе, но его статус не входит в статусы для сборки. Статусы настраиваются в МоемСкладе: Приложения → Варнокет → Настройки → Документы → «Приемка», пункт «Статусы документа…, при выборе которых потребуется проверка»',
    },
    { type: 'order', text: '404', ids: [], note: 'Документ №404 в МоемСкладе не найден' },
  ])('$type №$text', async ({ type, text, ids, note }) => {
    const result = await findInService(type, text)
    expect(result.documents.map((d) => d.id)).toEqual(ids)
    expect(result.note).toBe(note)
  })

  it('several documents in the filter are offered once each', async () => {
    const twin = { id: 'o9', type: 'order', number: '2', status: 'pending' }
    service.script('findDocument', [
      { payload: { items: [{ ...orders(2)[1], inFilter: true }, { ...orders(2)[1] }, twin] } },
    ])
    const result = await findInService('order', '2')
    expect(result.documents.map((d) => d.id)).toEqual(['o1', 'o9'])
    expect(result.note).toBe('В МоемСкладе несколько документов №2 — они добавлены в список')
  })

  it('an error answer gives the failure note', async () => {
    service.script('findDocument', [{ payload: { error: 'ms timeout' } }])
    expect((await findInService('order', '12')).note).toBe(
      'Не удалось найти №12 в МоемСкладе: сервер не ответил. Попробуйте еще раз',
    )
  })
})
