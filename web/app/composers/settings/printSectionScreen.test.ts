import { createPinia, setActivePinia } from 'pinia'
import { beforeEach, describe, expect, it, vi } from 'vitest'
import { nextTick } from 'vue'
import { useSettingsStore } from '../../settings/settingsStore'
import type { PageSizeInfo, Printer } from '../../printing/records'

const host = vi.hoisted(() => ({
  printers: [] as Printer[],
  driverSize: null as PageSizeInfo | null,
  engineAsked: [] as (string | null)[],
  listFails: false,
}))

vi.mock('../../settings/persistence', () => ({ saveWorkSettings: async () => {} }))
vi.mock('../../printing/gateway', () => ({
  checkLabelUrl: (url: string) => ({ url }),
  checkPrintEngine: async (printerName: string | null) => {
    host.engineAsked.push(printerName)
    return 'Всё готово к печати.'
  },
  getPageSize: async () => host.driverSize,
  getPrinters: async () => {
    if (host.listFails) throw new Error('lpstat недоступен')
    return host.printers
  },
  printLabelFromUrl: async () => {},
  printTestPage: async () => {},
  renderTestPageUrl: async () => '',
  setPageSize: async () => host.driverSize,
}))

const { NO_PRINTER_TEXT, SENT_TEXT, usePrintSectionScreen } = await import('./printSectionScreen')

const zebra = (isDefault: boolean, isOnline = true): Printer => ({
  name: 'Zebra',
  displayName: 'Zebra',
  isDefault,
  isOnline,
})

beforeEach(() => {
  setActivePinia(createPinia())
  host.printers = []
  host.driverSize = null
  host.engineAsked = []
  host.listFails = false
})

describe('the readiness check', () => {
  it.each<[string, string | null, Printer[], string]>([
    ['no printer chosen and none by default', null, [zebra(false)], NO_PRINTER_TEXT],
    ['no printer at all', null, [], NO_PRINTER_TEXT],
    ['the system default', null, [zebra(true)], 'Всё готово к печати.'],
    ['a chosen printer', 'Zebra', [zebra(false)], 'Всё готово к печати.'],
  ])('%s', async (_what, chosen, printers, text) => {
    useSettingsStore().print.printerName = chosen
    host.printers = printers
    const section = usePrintSectionScreen({ refreshRegistry: () => {} })
    await section.checkEngine()
    expect(section.checkResult?.text).toBe(text)
    expect(host.engineAsked).toEqual(text === NO_PRINTER_TEXT ? [] : [chosen])
  })

  it('shows only the newest answer of the check block', async () => {
    useSettingsStore().print.printerName = 'Zebra'
    const section = usePrintSectionScreen({ refreshRegistry: () => {} })
    await section.printTest()
    expect(section.testResult?.text).toBe('Отправлено на печать')
    await section.checkEngine()
    expect(section.testResult).toBeNull()
    expect(section.checkResult?.text).toBe('Всё готово к печати.')
    await section.printTest()
    expect(section.checkResult).toBeNull()
  })
})

describe('a print the queue took', () => {
  const waiting =
    'Задание в очереди, но принтер «Zebra» приостановлен — этикетка напечатается, когда его включат командой «cupsenable Zebra».'
  it.each<[string, string | null, Printer[], boolean, string]>([
    ['a running printer', 'Zebra', [zebra(false)], false, SENT_TEXT],
    ['a paused printer', 'Zebra', [zebra(false, false)], false, waiting],
    ['the paused system default', null, [zebra(true, false)], false, waiting],
    [
      'the running default beside a paused one',
      null,
      [zebra(false, false), { ...zebra(true), name: 'Office' }],
      false,
      SENT_TEXT,
    ],
    ['a printer list that cannot be read', 'Zebra', [zebra(false, false)], true, SENT_TEXT],
  ])('%s', async (_what, chosen, printers, listFails, text) => {
    useSettingsStore().print.printerName = chosen
    host.printers = printers
    host.listFails = listFails
    const section = usePrintSectionScreen({ refreshRegistry: () => {} })
    await section.printTest()
    expect(section.testResult).toEqual({ tone: text === SENT_TEXT ? 'ok' : 'error', text })
    section.link = 'https://labels.example/label.pdf'
    await section.printByLink()
    expect(section.linkResult).toEqual({ tone: text === SENT_TEXT ? 'ok' : 'error', text })
  })
})

describe('the size advice after writing the size to the printer', () => {
  it('speaks of the new size again once the label size changes', async () => {
    const settings = useSettingsStore()
    settings.print.printerName = 'Zebra'
    settings.print.widthMm = 58
    settings.print.heightMm = 40
    host.driverSize = {
      current: 'w288h432',
      widthMm: 101.6,
      heightMm: 152.4,
      supportsCustom: true,
      media: null,
    }
    const section = usePrintSectionScreen({ refreshRegistry: () => {} })
    await section.applyPageSize()
    expect(section.advice?.text).toContain('Драйвер оставил свой размер')
    section.setSize(75, 120)
    await vi.waitFor(() => expect(section.pageSize).not.toBeNull())
    await nextTick()
    expect(section.advice?.text).not.toContain('Драйвер оставил')
    expect(section.advice?.showApply).toBe(true)
  })
})
