// @vitest-environment happy-dom
import { createPinia, setActivePinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, it } from 'vitest'
import { loadAppSettings, saveAppSettings } from '../admin/appSettings'
import { loadReference, resetReferenceCacheForTests } from '../admin/referenceCache'
import { useDocumentStore } from '../documents/documentStore'
import { checkShop, deleteShop, listShops, saveShop } from '../ozon/requests'
import { useOzonStore } from '../ozon/ozonStore'
import { readShops, shipmentsRefusal } from '../ozon/shops'
import { deletePosition, setPositionQuantity } from '../positions/requests'
import { exportReport } from '../reports/exportReport'
import { useRolesStore } from '../documents/rolesStore'
import { RefusalError, answerLocally, command, onPush, sendMessage, useSocketStore } from '../realtime'
import { DocumentListError, getDocumentList } from '../documents/documentList'
import { connectSocket, getServiceSocket } from '../realtime/connection'
import { configureRealtime } from '../realtime/hooks'
import { standInForFile, waitFor } from '../../test-support/standIn'
import { MemoryStorage } from '../storage/workStorage'
import { demoAnswerer } from './demoAnswerer'
import { demoRoleState } from './demoRoles'
import { useDemoStore } from './demoStore'
import { readDemoSwitches } from './switches'
import { workSessionParts } from '../composers/workSessionParts'
import { WorkSession } from '../workplace/workSession'
import { resetDemoSettings } from './answers/scenarioAnswers'

function storageWith(values: Record<string, string>): Storage {
  const storage = new MemoryStorage()
  for (const [key, value] of Object.entries(values)) storage.setItem(key, value)
  return storage
}

function startDemo(values: Record<string, string> = {}) {
  const demo = useDemoStore()
  demo.enable(storageWith(values))
  resetDemoSettings()
  useDocumentStore().documents = demo.demoDocuments
  return demo
}

// The demo's hooks are set once, as the page sets them at its start.
beforeEach(() => setActivePinia(createPinia()))

describe('switches', () => {
  it.each([
    ['missing', {}, null],
    ['not JSON', { vn_demo_roles: '{roles' }, null],
    ['not a record', { vn_demo_roles: '["checker"]' }, null],
    ['partial', { vn_demo_roles: '{"admin":true}' }, { admin: true }],
  ])('a %s key reads as %j', (_, values, roles) => {
    const switches = readDemoSwitches(storageWith(values))
    expect(switches.roles).toEqual(roles)
    expect(switches.standalone).toBeNull()
  })

  it('a storage that throws counts as no switch', () => {
    const broken = {
      getItem: () => {
        throw new Error('denied')
      },
    }
    expect(readDemoSwitches(broken).ozonSection).toBeNull()
  })
})

describe('roles from the switch', () => {
  it.each([
    [{}, null, 'collector', ['collect', 'closeShort'], false],
    [
      { roles: ['checker', 'collector'] },
      ['checker', 'collector'],
      'checker',
      ['control', 'closeShort', 'editQuantity'],
      false,
    ],
    [{ roles: ['checker'], activeRole: null, admin: true }, ['checker'], null, [], true],
    [
      { roles: ['collector'], activeRole: 'checker', admin: 'yes' },
      ['collector'],
      'checker',
      ['control', 'closeShort', 'editQuantity'],
      false,
    ],
  ])('%j', (rolesSwitch, roles, activeRole, permissions, isAdmin) => {
    expect(demoRoleState(rolesSwitch)).toEqual({
      enabled: true,
      roles: roles ?? [],
      activeRole,
      permissions,
      isAdmin,
      selfId: 'demo-self',
    })
  })

  it('stages, control settings and report options follow the switch; leaving resets them', () => {
    const demo = startDemo({
      vn_demo_roles: JSON.stringify({
        roles: ['checker'],
        settings: { requireBoxes: false },
        reports: { timesheet: false },
      }),
    })
    const stage = (id: string) => demo.demoDocuments.find((d) => d.id === id)
    expect(stage('demo-1')).toMatchObject({ stage: 'collected', collector: { name: 'Иванов Иван' } })
    expect(stage('demo-3c')).toMatchObject({ stage: 'collecting', startedAt: '2026-10-09T07:42:00Z' })
    expect(stage('demo-4')?.stage).toBeUndefined()
    const roles = useRolesStore()
    expect(roles.settings).toMatchObject({ requireStart: true, requireBoxes: false, configured: true })
    expect(roles.settings.shortfallReasons).toContain('не нашёл')
    expect(demo.reportOptions).toEqual({ workLog: true, timesheet: false })
    demo.disable()
    expect(roles.state.enabled).toBe(false)
    expect(demo.reportOptions).toEqual({ workLog: true, timesheet: true })
  })
})

describe('sample data', () => {
  it('productsForStage gives the checker what was collected, a2 short with its reason', () => {
    const demo = startDemo()
    const collected = demo.productsForStage('collected')
    expect(collected.map((p) => [p.assortmentId, p.checked, p.status, p.collectedQuantity])).toEqual([
      ['a1', 0, 'pending', 3],
      ['a2', 0, 'pending', 3],
      ['a3', 0, 'pending', 2],
      ['a4', 0, 'pending', 4],
      ['a5', 0, 'pending', 1],
      ['a6', 0, 'pending', 6],
      ['a7', 0, 'pending', 2],
    ])
    expect(collected[1]!.collectorShortfall?.reason).toBe('нет на складе')
    expect(demo.productsForStage('new')).toBe(demo.demoProducts)
    expect(demo.demoProducts[1]).toMatchObject({ checked: 3, status: 'partial' })
  })

  it('every sample document opens with positions whose counts make its counters and its card; none says markable', async () => {
    const demo = startDemo()
    const store = useDocumentStore()
    for (const listed of demo.demoDocuments) {
      const card = [listed.id, listed.totalPositions, listed.checkedPositions]
      store.setCurrentDocument(listed)
      const session = new WorkSession(store.currentDocument!, {
        parts: workSessionParts,
        saveDraft: () => false,
        reportResult: () => {},
      })
      await session.open()
      const shown = store.currentDocument!
      const done = shown.products.filter((p) => p.status === 'done').length
      expect([shown.id, shown.totalPositions, shown.checkedPositions]).toEqual([
        listed.id,
        shown.products.length,
        done,
      ])
      expect(card).toEqual([shown.id, shown.totalPositions, shown.checkedPositions])
      expect(shown.products.length).toBeGreaterThan(0)
      expect(shown.products.some((p) => p.checked > 0)).toBe(true)
      expect(shown.products.every((p) => !Object.hasOwn(p, 'markable'))).toBe(true)
      session.close({ keepPositions: true })
    }
  })

  it('a standalone demo with keys lists the postings; deleting the only shop empties it, leaving restores the nine', () => {
    const demo = startDemo({ vn_demo_standalone: '{"keys":true}' })
    const documents = useDocumentStore()
    expect(demo.demoDocuments.map((d) => d.id)).toEqual([
      'ozon:555:12345678-0001-1',
      'ozon:555:12345678-0002-1',
    ])
    expect(documents.ozonConfigured).toBe(true)
    demo.saveDemoOzonShop({ clientId: '555', title: '  ' })
    expect(demo.demoOzonShops).toEqual([{ clientId: '555', title: 'Мой магазин', enabled: true }])
    demo.deleteDemoOzonShop('555')
    expect(demo.demoDocuments).toEqual([])
    expect(documents.ozonConfigured).toBe(false)
    demo.saveDemoOzonShop({ clientId: '777', title: ' Второй ' })
    expect(documents.documents.map((d) => d.id)).toHaveLength(2)
    expect(demo.demoOzonShops[0]!.title).toBe('Второй')
    demo.disable()
    expect(demo.demoDocuments).toHaveLength(9)
    expect(documents.ozonConfigured).toBeNull()
  })
})

describe('the page answers itself', async () => {
  const service = await standInForFile()
  beforeEach(() => {
    configureRealtime({
      serviceUrl: service.url,
      authDeviceToken: () => service.issueToken({ kind: 'device' }),
    })
  })
  afterEach(() => answerLocally(null))

  it('answers by catalogue name, refusals included, and nothing reaches the service', async () => {
    startDemo({ vn_demo_roles: '{"roles":["collector"]}' })
    answerLocally(demoAnswerer)
    connectSocket()
    const taken = await command('documentStart', { documentId: 'demo-3c', type: 'order' }).catch(
      (e: unknown) => e,
    )
    expect(taken).toBeInstanceOf(RefusalError)
    expect((taken as RefusalError).info).toMatchObject({ code: 'taken', collector: { name: 'Иванов Иван' } })
    expect(await command('documentStart', { documentId: 'demo-3', type: 'order' })).toMatchObject({
      stage: 'collecting',
      collector: { id: 'demo-self', name: 'Демо-пользователь' },
    })
    expect(await command('tsdGeneratePin', { employeeId: 'e2' })).toEqual({
      pin: '5063-1957',
      expiresIn: 300,
      employeeId: 'e2',
    })
    await command('tsdRevokeSession', { jti: 'dev-2' })
    expect(((await command('tsdSessionList')).items as { jti: string }[]).map((s) => s.jti)).toEqual([
      'dev-1',
      'dev-3',
    ])
    expect(
      await command('reportExport', { report: 'timesheet', from: '2026-06-01', to: '2026-06-07' }),
    ).toEqual({
      fileName: 'timesheet_2026-06-01_2026-06-07.xlsx',
    })
    const postings = await getDocumentList({ type: 'shipment', source: 'ozon' })
    expect(postings.items.map((p) => [p.id, p.status, p.counterparty])).toEqual([
      ['ozon:555:12345678-0001-1', 'awaiting_packaging', 'Ozon'],
      ['ozon:555:12345678-0002-1', 'awaiting_packaging', 'Ozon'],
    ])
    // A name without a demo answer fails at once as an unanswered request.
    await expect(command('czAuthCheck' as never)).rejects.toThrow('timeout')
    sendMessage('checkMarks', { codes: ['x'] })
    let pushed = false
    onPush('checkMarks.result', () => (pushed = true))
    getServiceSocket().send('documentStart', { documentId: 'demo-1' })
    await new Promise((resolve) => setTimeout(resolve, 300))
    expect(getServiceSocket().socket.connected).toBe(false)
    expect(pushed).toBe(false)
    expect(service.received()).toEqual([])
    expect(service.handshakes()).toEqual([])
  })

  it('answers the rules, the reference, position edits, the report file and the Ozon screens', async () => {
    const demo = startDemo()
    resetReferenceCacheForTests()
    answerLocally(demoAnswerer)
    connectSocket()
    expect(useSocketStore().reachable).toBe(true)

    demo.demoAppSettings = { activeEntities: ['demand'] }
    demo.demoMsConnected = false
    expect(await loadAppSettings()).toEqual({ settings: { activeEntities: ['demand'] }, msConnected: false })
    const sent = { activeEntities: ['move'] }
    const saved = await saveAppSettings(sent)
    expect(demo.demoAppSettings).toEqual(sent)
    expect(demo.demoAppSettings).not.toBe(sent)
    expect(saved.settings).not.toBe(demo.demoAppSettings)
    expect((await loadReference(['stores'])).stores!.map((s) => s.name)).toEqual([
      'Основной склад',
      'Склад №2',
    ])

    const documents = useDocumentStore()
    documents.setCurrentDocument(documents.documents.find((d) => d.id === 'demo-1')!)
    const over = await setPositionQuantity('demo-1', 'shipment', 'a1', 4).catch((e: unknown) => e)
    expect((over as RefusalError).info).toMatchObject({
      code: 'confirm-required',
      message: 'Нужно подтвердить количество больше заказанного.',
    })
    expect(await setPositionQuantity('demo-1', 'shipment', 'a1', 4, { confirmOver: true })).toMatchObject({
      required: 4,
    })
    await deletePosition('demo-1', 'shipment', 'a2')
    expect(documents.currentDocument!.products.map((p) => p.assortmentId)).not.toContain('a2')

    expect(await exportReport('timesheet', { from: '2026-06-01', to: '2026-06-07' })).toMatch(
      /^В демо-режиме файл отчета не выгружается/,
    )

    // The account settings list the shop whose postings the Ozon screen shows.
    const mine = { clientId: '555', title: 'Мой магазин' }
    expect(readShops(await listShops())).toEqual([mine])
    expect(await saveShop({ clientId: '777', apiKey: 'key', title: 'Второй' })).toEqual({ saved: true })
    expect(readShops(await listShops())).toEqual([mine, { clientId: '777', title: 'Второй' }])
    expect(await checkShop({ clientId: '777' })).toEqual({ valid: true })
    expect(await deleteShop('777')).toEqual({ deleted: true })
    expect(readShops(await listShops())).toEqual([mine])
    const posting = 'ozon:555:12345678-0002-1'
    expect(await useOzonStore().shipPosting(posting)).toMatchObject({ shipped: true })
    const shipments = await getDocumentList({ type: 'shipment', source: 'ozon' })
    expect(shipments.items.find((p) => p.id === posting)!.status).toBe('awaiting_deliver')
    // A listed posting opens with its own goods.
    const [contents] = (await demoAnswerer('subscribeDocument', { documentId: posting }))!
    expect((contents!.items as { name: string }[]).map((p) => p.name)).toEqual(['Подставка для телефона'])

    expect(service.received()).toEqual([])
    answerLocally(null)
    expect(useSocketStore().reachable).toBe(false)
  })

  it('refuses the Ozon shipments as the switch asks, as the service would', async () => {
    startDemo({ vn_demo_ozon_section: '{"refusal":"no-integration"}' })
    answerLocally(demoAnswerer)
    const refused = await getDocumentList({ type: 'shipment', source: 'ozon' }).catch((e: unknown) => e)
    expect(refused).toBeInstanceOf(DocumentListError)
    const { errorCode, serviceMessage } = refused as DocumentListError
    expect(shipmentsRefusal({ errorCode, message: serviceMessage, error: '', timeout: false })).toEqual({
      refusal: {
        text: 'Подключите магазин Ozon в настройках',
        button: 'Настройки Ozon',
        to: '/settings/account/marketplaces',
      },
    })
  })

  it.each<[string, Record<string, string>, string[], string[]]>([
    ['one shop', {}, ['Мой магазин'], ['ozon:555:12345678-0001-1', 'ozon:555:12345678-0002-1']],
    [
      'two shops',
      { vn_demo_ozon_section: '{"stores":2}' },
      ['Мой магазин', 'Второй магазин'],
      ['ozon:555:12345678-0001-1', 'ozon:555:12345678-0002-1', 'ozon:777:87654321-0001-1'],
    ],
    ['no integration', { vn_demo_ozon_section: '{"refusal":"no-integration"}' }, [], []],
  ])('the account settings list the shops of the postings: %s', async (_case, switches, titles, ids) => {
    startDemo(switches)
    answerLocally(demoAnswerer)
    expect(readShops(await listShops()).map((s) => s.title)).toEqual(titles)
    const listed = await getDocumentList({ type: 'shipment', source: 'ozon' }).catch(() => ({ items: [] }))
    expect(listed.items.map((p) => p.id)).toEqual(ids)
  })

  it('a deleted shop takes its postings off the Ozon screen', async () => {
    startDemo()
    answerLocally(demoAnswerer)
    await deleteShop('555')
    await expect(getDocumentList({ type: 'shipment', source: 'ozon' })).rejects.toBeInstanceOf(
      DocumentListError,
    )
  })

  it('after the demo the connection works again', async () => {
    answerLocally(demoAnswerer)
    connectSocket()
    answerLocally(null)
    connectSocket()
    await waitFor(() => getServiceSocket().socket.connected, 'connection')
    service.script('roleSwitch', [{ payload: { activeRole: 'checker' } }])
    expect(await command('roleSwitch', { role: 'checker' })).toEqual({ activeRole: 'checker' })
  })
})
