// @vitest-environment node
// The rules model and the reference cache against the stand-in service over a
// real Socket.IO connection.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { setCurrentAccount } from '../accounts/currentAccount'
import { memoryLocalStorage } from '../../test-support/hostFakes'
import { resetAllHooks } from '../hooks/registry'
import { answerLocally, markDemoMode } from '../realtime'
import { connectTo, standInForFile } from '../../test-support/standIn'
import {
  clearBarcodeCache,
  loadAccountOptions,
  loadBarcodeCacheInfo,
  switchAccountOption,
} from './accountOptions'
import { TEXT_LIMITS, type TextKind } from '../wire/textBounds'
import { appSettingsErrorText, loadAppSettings, saveAppSettings } from './appSettings'
import { checkRulesFromSettings } from './checkRules'
import { LIST_READ } from './flatSettings'
import { isCheckRulesDirty, mergeCheckRules } from './mergeCheckRules'
import { loadReference, refreshReference, resetReferenceCacheForTests } from './referenceCache'

const service = await standInForFile()
beforeEach(async () => {
  resetReferenceCacheForTests()
  vi.stubGlobal('localStorage', memoryLocalStorage())
  setCurrentAccount({ id: 'acc-1', name: 'Склад' })
  await connectTo(service)
})
afterEach(() => {
  answerLocally(null)
  markDemoMode(false)
  resetAllHooks()
  vi.unstubAllGlobals()
})

const referenceRequests = () =>
  service
    .received()
    .filter((m) => m.c === 'msReferenceGet')
    .map((m) => m.p)

async function failure(promise: Promise<unknown>): Promise<string> {
  return promise.then(
    () => 'resolved',
    (e: unknown) => appSettingsErrorText(e),
  )
}

describe('app settings', () => {
  it('loads, edits and saves the whole object; the service keeps keys this page does not read', async () => {
    const loaded = await loadAppSettings()
    expect(loaded.msConnected).toBe(true)
    const rules = checkRulesFromSettings(loaded.settings)
    expect(rules.docs.customerorder.mode).toBe('halfstrict')
    expect(isCheckRulesDirty(rules, loaded.settings)).toBe(false)

    rules.docs.move.active = true
    rules.docs.demand.positiveStateId = ''
    const saved = await saveAppSettings(mergeCheckRules(rules, loaded.settings))
    const sent = service.received().find((m) => m.c === 'appSettingsSave')!.p
    expect(Object.keys(sent)).toEqual(['settings'])
    expect(service.rules().settings).toEqual({
      ...loaded.settings,
      activeEntities: ['customerorder', 'demand', 'retaildemand', 'move'],
      demandPositiveStateId: null,
    })
    expect(saved.settings).toEqual(service.rules().settings)
    expect(isCheckRulesDirty(checkRulesFromSettings(saved.settings), saved.settings)).toBe(false)
    expect((await loadAppSettings()).settings.webhookVersion).toBe(3)
  })

  it.each([
    [
      'a worker who is not the administrator',
      { isAdmin: false },
      'Менять настройки аккаунта может только администратор.',
    ],
  ])('refuses saving for %s', async (_who, change, text) => {
    service.configureRules(change)
    expect(await failure(saveAppSettings({ activeEntities: [] }))).toBe(text)
    expect(service.rules().settings.activeEntities).toEqual(['customerorder', 'demand', 'retaildemand'])
  })

  it('takes the rules over the control interface too', async () => {
    const control = `${service.url}/__control/rules`
    const body = JSON.stringify({ msConnected: false, settings: { isDivideBundle: '1' } })
    expect((await fetch(control, { method: 'POST', body })).status).toBe(200)
    expect(await loadAppSettings()).toEqual({ settings: { isDivideBundle: '1' }, msConnected: false })
    expect(await (await fetch(control)).json()).toMatchObject({ msConnected: false, isAdmin: true })
  })

  it('reads an answer without the inventory system and without a settings object', async () => {
    service.script('appSettingsGet', [{ payload: { settings: ['x'], msConnected: 'true' } }])
    expect(await loadAppSettings()).toEqual({ settings: {}, msConnected: false })
  })
})

// A mebibyte of right-to-left letters, each with a combining mark.
const LONG = 'ק\u0591'.repeat(1 << 19)
const cut = (kind: TextKind) => `${LONG.slice(0, TEXT_LIMITS[kind] - 1)}…`

describe('texts of the account settings are kept cut to their fields', () => {
  it.each([
    {
      reader: 'app settings: ids cut and lists bounded as read, while an unchanged save sends all back whole',
      reply: 'appSettingsGet',
      payload: {
        settings: {
          demandPositiveStateId: LONG,
          notWarehouseIds: [LONG, 'store-1'],
          workerEmployeeIds: Array.from({ length: LIST_READ + 5 }, (_, i) => `emp-${i}`),
          webhookTemplate: LONG,
        },
        msConnected: true,
      },
      read: async () => {
        const { settings } = await loadAppSettings()
        const rules = checkRulesFromSettings(settings)
        return [
          rules.docs.demand.positiveStateId,
          rules.notWarehouseIds,
          rules.workerEmployeeIds.length,
          settings.webhookTemplate === LONG,
          isCheckRulesDirty(rules, settings),
        ]
      },
      kept: [cut('short'), [cut('short'), 'store-1'], LIST_READ, true, false],
    },
    {
      reader: 'account options: the notes under the switches',
      reply: 'accountOptionsGet',
      payload: { photos: true, notes: { assortmentSearch: LONG, photos: 'Фото из карточек товаров' } },
      read: async () => Object.values((await loadAccountOptions()).notes),
      kept: [cut('message'), 'Фото из карточек товаров'],
    },
    {
      reader: 'account options: the moment the barcode cache was cleared',
      reply: 'getBarcodeCacheInfo',
      payload: { clearedAt: LONG },
      read: loadBarcodeCacheInfo,
      kept: cut('short'),
    },
  ] as const)('$reader', async ({ reply, payload, read, kept }) => {
    service.script(reply, [{ payload }])
    expect(await read()).toEqual(kept)
  })
})

const ALL_TYPES = ['customerorder', 'demand', 'move', 'salesreturn', 'supply', 'internalorder']

describe('reference cache', () => {
  it('asks once for everything, then only for what is missing', async () => {
    const first = await loadReference(['states', 'employees'], ['move', 'demand'])
    expect(first.states?.demand?.map((s) => s.id)).toEqual(['de-state-1', 'de-state-2', 'de-state-3'])
    expect(first.states?.demand?.[0]).toEqual({
      id: 'de-state-1',
      name: 'Новый',
      color: 15106326,
      stateType: 'Regular',
    })
    expect(first.states?.supply).toBeUndefined()
    expect(first.employees?.[1]).toEqual({ id: 'emp-2', name: 'Алёна Смирнова' })
    expect(first.fetchedAt).toBe('2026-01-10T08:00:00.000Z')

    await loadReference(['employees', 'states'], ['move'])
    const all = await loadReference()
    expect(Object.keys(all.states!).sort()).toEqual([...ALL_TYPES].sort())
    expect(all.productFolders?.[1]).toEqual({
      id: 'folder-2',
      name: 'Кружки',
      parentId: 'folder-1',
      pathName: 'Посуда/Кружки',
    })
    await loadReference(['channels'])
    expect(referenceRequests()).toEqual([
      { kinds: ['states', 'employees'], docTypes: ['demand', 'move'], refresh: false },
      {
        kinds: ['states', 'attributes', 'templates', 'stores', 'channels', 'productFolders'],
        docTypes: ALL_TYPES,
        refresh: false,
      },
    ])
  })

  it('two loads started together make one request; the second finds nothing missing', async () => {
    const [a, b] = await Promise.all([loadReference(['stores']), loadReference(['stores'])])
    expect(a).toEqual(b)
    expect(referenceRequests()).toEqual([{ kinds: ['stores'], refresh: false }])
  })

  it('a load for another account, or in the demo, asks for everything again', async () => {
    await loadReference(['stores'])
    setCurrentAccount({ id: 'acc-2', name: 'Другой' })
    await loadReference(['stores'])
    setCurrentAccount(null)
    await loadReference(['stores'])
    expect(referenceRequests()).toHaveLength(3)

    markDemoMode(true)
    answerLocally((name) =>
      name === 'msReferenceGet'
        ? Promise.resolve([{ stores: [{ id: 'demo-store', name: 'Демо-склад' }, { name: 'без id' }] }])
        : null,
    )
    expect((await loadReference(['stores'])).stores).toEqual([{ id: 'demo-store', name: 'Демо-склад' }])
    expect(referenceRequests()).toHaveLength(3)
  })

  it('normalises the lists: entries without an id go, an absent list counts as fetched and empty', async () => {
    service.configureRules({
      reference: {
        stores: [{ id: '', name: 'x' }, { id: 's', color: '1', pathName: '', parentId: 7 }, 'junk'],
        attributes: { demand: 'not a list' },
      },
    })
    const got = await loadReference(['stores', 'attributes', 'channels'], ['demand'])
    expect(got.stores).toEqual([{ id: 's', name: '' }])
    expect(got.attributes).toEqual({ demand: [] })
    expect(got.channels).toEqual([])
    await loadReference(['stores', 'attributes', 'channels'], ['demand'])
    expect(referenceRequests()).toHaveLength(1)
  })

  it('a refresh asks anew with refresh set and takes the new time', async () => {
    await loadReference(['employees'])
    const fresh = await refreshReference(['employees', 'states'], ['supply'])
    expect(referenceRequests()[1]).toEqual({
      kinds: ['states', 'employees'],
      docTypes: ['supply'],
      refresh: true,
    })
    expect(fresh.fetchedAt).not.toBe('2026-01-10T08:00:00.000Z')
    expect(Date.parse(fresh.fetchedAt!)).not.toBeNaN()
  })

  it('a failed load keeps the cache, a failed refresh empties it; both reject with their text', async () => {
    await loadReference(['stores'])
    service.configureRules({ rateLimited: true })
    expect(await failure(loadReference(['stores', 'channels']))).toBe(
      'МойСклад просит подождать: слишком много обращений. Повторите через минуту.',
    )
    expect((await loadReference(['stores'])).stores).toHaveLength(2)
    service.configureRules({ rateLimited: false, msConnected: false })
    expect(await failure(refreshReference(['stores']))).toBe(
      'МойСклад не подключен — справочники недоступны.',
    )
    service.configureRules({ msConnected: true })
    await loadReference(['stores'])
    expect(referenceRequests().map((p) => p.kinds)).toEqual([
      ['stores'],
      ['channels'],
      ['stores'],
      ['stores'],
    ])
  })
})

describe('account options', () => {
  it('switches one option at a time; search off takes the nightly copy with it', async () => {
    const before = await loadAccountOptions()
    expect(before).toMatchObject({ assortmentSearch: true, assortmentNightly: false, photos: false })
    const nightly = await switchAccountOption(before, 'assortmentNightly')
    expect(nightly.assortmentNightly).toBe(true)
    const off = await switchAccountOption(nightly, 'assortmentSearch')
    expect(off).toMatchObject({ assortmentSearch: false, assortmentNightly: false })
    expect(off.notes).toEqual(before.notes)
    const sent = service.received().filter((m) => m.c === 'accountOptionsSave')
    expect(sent.map((m) => m.p)).toEqual([{ assortmentNightly: true }, { assortmentSearch: false }])
  })

  it('clears the barcode cache, and refuses both changes to a worker who is not the administrator', async () => {
    expect(await loadBarcodeCacheInfo()).toBeNull()
    const cleared = await clearBarcodeCache()
    expect(cleared).toMatch(/^\d{4}-/)
    expect(await loadBarcodeCacheInfo()).toBe(cleared)
    service.configureRules({ isAdmin: false })
    for (const change of [
      () => clearBarcodeCache(),
      async () => switchAccountOption(await loadAccountOptions(), 'photos'),
    ])
      expect(appSettingsErrorText(await change().catch((e: unknown) => e))).toBe(
        'Менять настройки аккаунта может только администратор.',
      )
    expect((await loadAccountOptions()).photos).toBe(false)
  })
})
