// The print-point blocks: the register button follows the form rules, a
// refusal is shown, and removing a registry row refreshes the list.
import { flushPromises, mount } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { configureFrameServices } from '../../../app/frame/services'
import { resetAllHooks } from '../../../app/hooks/registry'
import { useSocketStore } from '../../../app/realtime'
import { useSettingsStore } from '../../../app/settings/settingsStore'
import { installFakeShell, removeFakeShell } from '../../../test-support/fakeShell'
import PrintPointBlocks from './PrintPointBlocks.vue'

const commands = vi.hoisted(() => ({
  fetchRegistry: vi.fn(),
  registerCurrentPrinter: vi.fn(),
  forgetCurrentPrinter: vi.fn(),
  forgetRegistryPrinter: vi.fn(),
}))
vi.mock('../../../app/printing/printJobService', () => ({ loadPrintCommands: async () => commands }))

beforeEach(() => {
  setActivePinia(createPinia())
  installFakeShell()
  useSocketStore().setConnected(true)
  Object.values(commands).forEach((f) => f.mockReset())
  commands.fetchRegistry.mockResolvedValue({ printers: [], error: null })
})
afterEach(() => removeFakeShell())

describe('print-point blocks', () => {
  it('keeps registration disabled with the rule text until a printer and a comment are given', async () => {
    const settings = useSettingsStore()
    const wrapper = mount(PrintPointBlocks, { props: { systemPrinters: ['Zebra'] } })
    await flushPromises()
    expect(wrapper.get('[data-test=register]').attributes('disabled')).toBeDefined()
    expect(wrapper.get('[data-test=form-error]').text()).toContain('«на принтер по умолчанию»')
    settings.print.printerName = 'Zebra'
    await wrapper.get('[data-test=comment]').setValue('   ')
    expect(wrapper.get('[data-test=form-error]').text()).toContain('Напишите, чей это принтер')
    expect(wrapper.get('[data-test=registry-status]').text()).toBe(
      'В кабинете принтеров нет — кнопка «Напечатать этикетку» в МоемСкладе неактивна.',
    )

    commands.registerCurrentPrinter.mockResolvedValue('Сервер не ответил за отведенное время.')
    await wrapper.get('[data-test=comment]').setValue('у Иры')
    await wrapper.get('[data-test=register]').trigger('click')
    await flushPromises()
    expect(commands.registerCurrentPrinter).toHaveBeenCalledWith('у Иры')
    expect(wrapper.get('[data-test=message]').text()).toBe('Сервер не ответил за отведенное время.')
    expect(commands.fetchRegistry).toHaveBeenCalledTimes(2)
  })

  it('says why the refresh button cannot ask the service, in the demo and offline', async () => {
    useSocketStore().setConnected(false)
    const wrapper = mount(PrintPointBlocks, { props: { systemPrinters: [] } })
    await flushPromises()
    await wrapper.get('[data-test=refresh]').trigger('click')
    await flushPromises()
    expect(wrapper.get('[data-test=registry-error]').text()).toBe(
      'Нет связи с сервером — список принтеров из МоегоСклада сейчас не получить. Попробуйте, когда связь вернется.',
    )
    configureFrameServices({ isDemoMode: () => true })
    try {
      await wrapper.get('[data-test=refresh]').trigger('click')
      await flushPromises()
      expect(wrapper.get('[data-test=registry-error]').text()).toMatch(
        /^В демо-режиме список принтеров МоегоСклада не запрашивается/,
      )
    } finally {
      resetAllHooks()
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
    const wrapper = mount(PrintPointBlocks, { props: { systemPrinters: ['Zebra'] } })
    await flushPromises()
    expect(wrapper.get('[data-test=registration-status]').text()).toBe(
      'Из МоегоСклада печатаем на «Zebra» — у Иры.',
    )
    expect(wrapper.findAll('li').map((li) => li.text().replace('Убрать', '').trim())).toEqual([
      '✓ Zebra',
      'Office',
    ])
    await wrapper.get('[data-test=remove-pp-2]').trigger('click')
    expect(wrapper.get('[data-test=remove-pp-2]').text()).toBe('…')
    answer('Сервер не дал убрать запись, сделанную на другом рабочем месте.')
    await flushPromises()
    expect(commands.fetchRegistry).toHaveBeenCalledTimes(2)
    expect(wrapper.get('[data-test=registry-error]').text()).toContain('Сервер не дал убрать запись')
    expect(wrapper.get('[data-test=remove-pp-2]').text()).toBe('Убрать')
  })
})
