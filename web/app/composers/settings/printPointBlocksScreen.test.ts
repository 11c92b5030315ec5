// The print-point blocks: registration follows the form rules, a refusal is
// shown, and removing a registry row refreshes the list.
import { createPinia, setActivePinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { markDemoMode, useSocketStore } from '../../realtime'
import { useSettingsStore } from '../../settings/settingsStore'
import { installFakeShell, removeFakeShell } from '../../../test-support/fakeShell'
import { usePrintPointBlocksScreen } from './printPointBlocksScreen'

const commands = vi.hoisted(() => ({
  fetchRegistry: vi.fn(),
  registerCurrentPrinter: vi.fn(),
  forgetCurrentPrinter: vi.fn(),
  forgetRegistryPrinter: vi.fn(),
}))
vi.mock('../../printing/printJobService', () => ({ loadPrintCommands: async () => commands }))

beforeEach(() => {
  setActivePinia(createPinia())
  installFakeShell()
  useSocketStore().setConnected(true)
  Object.values(commands).forEach((f) => f.mockReset())
  commands.fetchRegistry.mockResolvedValue({ printers: [], error: null })
})
afterEach(() => removeFakeShell())

describe('print-point blocks', () => {
  it('keeps registration refused with the rule text until a printer and a comment are given', async () => {
    const settings = useSettingsStore()
    const screen = usePrintPointBlocksScreen(() => ['Zebra'])
    await screen.refreshRegistry()
    expect(screen.formError).toContain('«на принтер по умолчанию»')
    settings.print.printerName = 'Zebra'
    screen.comment = '   '
    expect(screen.formError).toContain('Напишите, чей это принтер')
    expect(screen.view?.text).toBe(
      'В кабинете принтеров нет — кнопка «Напечатать этикетку» в МоемСкладе неактивна.',
    )
    await screen.register()
    expect(commands.registerCurrentPrinter).not.toHaveBeenCalled()

    commands.registerCurrentPrinter.mockResolvedValue('Сервер не ответил за отведенное время.')
    screen.comment = 'у Иры'
    await screen.register()
    expect(commands.registerCurrentPrinter).toHaveBeenCalledWith('у Иры')
    expect(screen.registration.error).toBe('Сервер не ответил за отведенное время.')
    expect(commands.fetchRegistry).toHaveBeenCalledTimes(2)
  })

  it('says why the refresh button cannot ask the service, in the demo and offline', async () => {
    useSocketStore().setConnected(false)
    const screen = usePrintPointBlocksScreen(() => [])
    await screen.refreshRegistry()
    await screen.refreshOnRequest()
    expect(screen.registryFetch.error).toBe(
      'Нет связи с сервером — список принтеров из МоегоСклада сейчас не получить. Попробуйте, когда связь вернется.',
    )
    markDemoMode(true)
    try {
      await screen.refreshOnRequest()
      expect(screen.registryFetch.error).toMatch(
        /^В демо-режиме список принтеров МоегоСклада не запрашивается/,
      )
    } finally {
      markDemoMode(false)
    }
    expect(commands.fetchRegistry).not.toHaveBeenCalled()
  })

  it('marks this workplace in the registry and shows a removal refusal after refreshing', async () => {
    useSettingsStore().print.registered = { printerId: 'pp-1', name: 'Zebra', comment: 'у Иры' }
    commands.fetchRegistry.mockResolvedValue({
      printers: [
        { printerId: 'pp-1', name: 'Zebra' },
        { printerId: 'pp-2', name: 'Office' },
      ],
      error: null,
    })
    let answer: (text: string | null) => void = () => {}
    commands.forgetRegistryPrinter.mockReturnValue(new Promise((resolve) => (answer = resolve)))
    const screen = usePrintPointBlocksScreen(() => ['Zebra'])
    await screen.refreshRegistry()
    expect(screen.status.text).toBe('Из МоегоСклада печатаем на «Zebra» — у Иры.')
    expect(screen.view?.rows.map((row) => [row.ours, row.title])).toEqual([
      [true, 'Zebra'],
      [false, 'Office'],
    ])
    const removing = screen.remove('pp-2')
    expect(screen.isRemoving('pp-2')).toBe(true)
    answer('Сервер не дал убрать запись, сделанную на другом рабочем месте.')
    await removing
    expect(commands.fetchRegistry).toHaveBeenCalledTimes(2)
    expect(screen.registryFetch.error).toContain('Сервер не дал убрать запись')
    expect(screen.isRemoving('pp-2')).toBe(false)
  })
})
