import { createPinia, setActivePinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { addAccount, findAccountByJwt } from '../accounts/savedAccounts'
import { useAuthStore } from '../auth/authStore'
import { memoryFiles, resetMemoryFiles, storeEvents } from '../../test-support/hostFakes'
import { defaultSettings, isTouchDevice } from './model'
import {
  applyAccountUiSettings,
  forgetSettingsFile,
  loadWorkSettings,
  saveAccountUiSettings,
  saveWorkSettings,
} from './persistence'
import { settingsSetAside } from './resetNotice'
import { useSettingsStore } from './settingsStore'

vi.mock('../shell/store', async () => (await import('../../test-support/hostFakes')).fakeShellStore)

function storeFile(work: unknown): void {
  memoryFiles.set('.settings.dat', new Map([['work', work]]))
}

beforeEach(() => {
  setActivePinia(createPinia())
  resetMemoryFiles()
  forgetSettingsFile()
  localStorage.clear()
})
afterEach(() => vi.restoreAllMocks())

describe('defaults', () => {
  it.each<[string, number, number, boolean]>([
    ['Mozilla/5.0 (Linux; Android 14)', 0, 1920, true],
    ['Mozilla/5.0 (iPad; CPU OS 17_0)', 0, 1920, true],
    ['Mozilla/5.0 (X11; Linux x86_64)', 5, 1024, true],
    ['Mozilla/5.0 (X11; Linux x86_64)', 5, 1200, false],
    ['Mozilla/5.0 (X11; Linux x86_64)', 1, 800, false],
  ])('%s with %i touch points at %i px is a touch device: %s', (ua, points, width, touch) => {
    expect(isTouchDevice(ua, points, width)).toBe(touch)
  })

  it('starts from the exact defaults', () => {
    const s = useSettingsStore()
    expect(s.sound).toEqual({ enabled: true, volume: 0.8 })
    expect(s.print).toEqual(defaultSettings().print)
    expect(s.work).toMatchObject({
      listAutoLoad: 200,
      searchOpenDelay: 3,
      photoSize: 'medium',
      scannerMode: 'manual',
    })
    expect([s.uiScale, s.themeMode, s.support.code]).toEqual([1, 'system', ''])
  })
})

describe('applySettings', () => {
  it.each<[string, Record<string, unknown>, Record<string, unknown>]>([
    ['landscape without rotation', { orientation: 'landscape' }, { rotation: 90 }],
    ['portrait without rotation', { orientation: 'portrait' }, { rotation: 0 }],
    ['a rotation outside the four', { rotation: 45, orientation: 'landscape' }, { rotation: 90 }],
    ['rotation 45 alone', { rotation: 45 }, { rotation: 180 }],
    ['purpose "x"', { purpose: 'x' }, { purpose: 'auto' }],
    ['purpose "a4"', { purpose: 'a4' }, { purpose: 'a4' }],
    ['no purpose', { widthMm: 100 }, { purpose: 'label', widthMm: 100 }],
    ['an engine key', { engine: 'pdfjs', heightMm: 30 }, { heightMm: 30 }],
    ['a width given as text', { widthMm: '100' }, { widthMm: 58 }],
  ])('print with %s', (_what, print, expected) => {
    const s = useSettingsStore()
    s.applySettings({ print: { rotation: 180, purpose: 'label' } })
    s.applySettings({ print: print as never })
    expect(s.print).toMatchObject(expected)
    expect(s.print).not.toHaveProperty('engine')
    expect(s.print).not.toHaveProperty('orientation')
  })

  it('normalises the page size, leaves the sections view and takes sound unclamped', () => {
    const s = useSettingsStore()
    s.applySettings({
      work: { listAutoLoad: 300, sectionsMode: 'all', defaultTab: 'scan', ozonAutoLoad: false },
      sound: { volume: 1.5 },
      uiScale: 1.2,
      themeMode: 'dark',
    })
    expect(s.work).toMatchObject({
      listAutoLoad: 200,
      sectionsMode: 'one',
      defaultTab: 'scan',
      ozonAutoLoad: false,
    })
    expect(s.sound.volume).toBe(1.5)
    expect(document.documentElement.style.getPropertyValue('--ui-zoom')).toBe('1.2')
    expect(document.documentElement.dataset.theme).toBe('dark')
    s.setSoundVolume(1.5)
    expect(s.sound.volume).toBe(1)
    s.setSoundVolume(-2)
    expect(s.sound.volume).toBe(0)
  })
})

describe('the settings file', () => {
  it('loads a hand-edited record field by field', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {})
    storeFile({
      autoComplete: 'yes',
      confirmOnComplete: false,
      scannerMode: 'laser',
      cameraCaptureMode: 'manual',
      searchOpenDelay: 'NaN',
      listAutoLoad: 300,
      photoSize: 'large',
      sectionsView: 'all',
      print: { widthMm: 'wide', heightMm: 30, rotation: 45, purpose: 'a4', printerName: 7, registered: 'x' },
      crypto: { productGroup: 'bad', inn: 7707083893, thumbprint: 'ab12' },
    })
    await loadWorkSettings()
    const s = useSettingsStore()
    expect(s.work).toMatchObject({
      autoComplete: false,
      confirmOnComplete: false,
      scannerMode: 'manual',
      cameraCaptureMode: 'manual',
      searchOpenDelay: 3,
      listAutoLoad: 200,
      photoSize: 'large',
      sectionsMode: 'all',
    })
    expect(s.print).toMatchObject({
      widthMm: 58,
      heightMm: 30,
      rotation: 0,
      purpose: 'a4',
      printerName: null,
    })
    expect(s.print.registered).toBeNull()
    expect(s.crypto).toMatchObject({ productGroups: ['bio'], inn: null, thumbprint: 'ab12' })
    expect(warn).not.toHaveBeenCalled()
  })

  it.each<[string, unknown, unknown, string[], string[]]>([
    ['an older single code', undefined, 'bad', ['bio'], []],
    [
      'a list with unknown codes and repeats',
      ['bad', 'bio', 'xyz', '', 5, 'milk'],
      'tires',
      ['bio', 'milk'],
      ['xyz'],
    ],
    ['a list that is not a list', 'milk', '', [], []],
  ])('rebuilds the product groups from %s', async (_what, productGroups, productGroup, expected, dropped) => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {})
    storeFile({ crypto: { productGroups, productGroup } })
    await loadWorkSettings()
    expect(useSettingsStore().crypto.productGroups).toEqual(expected)
    expect(warn.mock.calls.map((c) => c[0])).toEqual(
      dropped.map((code) => `[группы] неизвестная товарная группа «${code}» отброшена`),
    )
  })

  it.each([
    ['nothing stored', () => {}],
    ['a record that is not an object', () => storeFile('broken')],
    ['a store that cannot be opened', () => (storeEvents.failing = true)],
  ])('keeps the defaults with %s', async (_what, arrange) => {
    arrange()
    await loadWorkSettings()
    expect(useSettingsStore().work).toEqual(defaultSettings().work)
  })

  it('tells once that a file the shell could not read was set aside', async () => {
    storeEvents.setAside.set('.settings.dat', '.settings.dat.unreadable-20261213-010203')
    await loadWorkSettings()
    expect(settingsSetAside.value).toBe('.settings.dat.unreadable-20261213-010203')
    settingsSetAside.value = null
    forgetSettingsFile()
    await loadWorkSettings()
    expect(settingsSetAside.value).toBeNull()
    expect(useSettingsStore().work).toEqual(defaultSettings().work)
  })

  it('saves every stored field and loads them back after a restart', async () => {
    const s = useSettingsStore()
    s.applySettings({
      work: { autoComplete: true, listAutoLoad: 1000, photoSize: 'off', defaultTab: 'scan' },
      print: {
        printerName: 'Zebra',
        rotation: 270,
        registered: { printerId: 'p1', name: 'Zebra', comment: 'x' },
      },
      crypto: { productGroups: ['milk', 'water'], fiasId: 'f' },
      support: { code: '12345678' },
      uiScale: 1.4,
    })
    s.work.sectionsMode = 'all'
    await saveWorkSettings()
    const stored = memoryFiles.get('.settings.dat')!.get('work') as Record<string, unknown>
    expect(Object.keys(stored).sort()).toEqual(
      [
        'autoComplete',
        'confirmOnComplete',
        'scannerMode',
        'cameraCaptureMode',
        'saveDraft',
        'searchOpenDelay',
        'listAutoLoad',
        'photoSize',
        'sectionsView',
        'print',
        'crypto',
      ].sort(),
    )
    expect(storeEvents.saves).toBe(0)

    setActivePinia(createPinia())
    forgetSettingsFile()
    await loadWorkSettings()
    const again = useSettingsStore()
    expect(again.work).toEqual({ ...s.work, defaultTab: 'list' })
    expect(again.print).toEqual(s.print)
    expect(again.crypto).toEqual(s.crypto)
    expect([again.uiScale, again.support.code]).toEqual([1, ''])
  })
})

describe('the copy kept with a saved account', () => {
  it('is written for the signed-in account and applied at its sign-in', () => {
    const account = addAccount({ name: 'Анна', pin: '111111', deviceJwt: 'jwt-a', refreshToken: 'r-a' })
    const s = useSettingsStore()
    useAuthStore().setDeviceJwt('jwt-a')
    s.applySettings({
      sound: { enabled: false, volume: 0.3 },
      themeMode: 'light',
      uiScale: 0.9,
      work: { defaultTab: 'scan' },
    })
    saveAccountUiSettings()
    expect(findAccountByJwt('jwt-a')?.settings).toEqual({
      sound: { enabled: false, volume: 0.3 },
      themeMode: 'light',
      uiScale: 0.9,
      defaultTab: 'scan',
    })

    setActivePinia(createPinia())
    const fresh = useSettingsStore()
    expect([fresh.sound.enabled, fresh.themeMode, fresh.uiScale]).toEqual([true, 'system', 1])
    applyAccountUiSettings(account.deviceJwt)
    expect(fresh.sound).toEqual({ enabled: false, volume: 0.3 })
    expect([fresh.themeMode, fresh.uiScale, fresh.work.defaultTab]).toEqual(['light', 0.9, 'scan'])
  })

  it('ignores a damaged copy field by field', () => {
    localStorage.setItem(
      'vn_accounts',
      JSON.stringify([
        {
          id: 'a',
          pin: '1',
          deviceJwt: 'jwt-a',
          settings: { sound: { volume: 'loud' }, uiScale: 'big', themeMode: 'dark' },
        },
      ]),
    )
    applyAccountUiSettings('jwt-a')
    const s = useSettingsStore()
    expect([s.sound.volume, s.uiScale, s.themeMode]).toEqual([0.8, 1, 'dark'])
  })
})
