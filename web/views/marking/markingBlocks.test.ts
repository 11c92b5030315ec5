// The marking blocks the settings section mounts, and the product-group
// screen, each alone: what they show for each state and what they send.
import { enableAutoUnmount, flushPromises, mount } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { h } from 'vue'
import { memoryFiles, memoryLocalStorage, resetMemoryFiles } from '../../test-support/hostFakes'
import { anyPathRouter, listScreenGlobals } from '../../test-support/screenMount'
import { useCzPanel } from '../../app/composers/marking/czPanel'
import { czOnTestStand, forgetCzTitleTaps } from '../../app/marking/czTitleTaps'
import { useSocketStore } from '../../app/realtime'
import { forgetSettingsFile } from '../../app/settings/persistence'
import { useSettingsStore } from '../../app/settings/settingsStore'
import CzOptions from './CzOptions.vue'
import CzStandRow from './CzStandRow.vue'
import CzTokenRow from './CzTokenRow.vue'
import PlaceOfActivityRows from './PlaceOfActivityRows.vue'
import ProductGroups from './ProductGroups.vue'
import DesktopSettings from '../settings/DesktopSettings.vue'

const requests = vi.hoisted(() => ({ load: vi.fn(), save: vi.fn(), command: vi.fn() }))
vi.mock('../../app/shell/store', async () => (await import('../../test-support/hostFakes')).fakeShellStore)
vi.mock('../../app/marking/czSettings', async (importOriginal) => ({
  ...(await importOriginal<object>()),
  loadCzSettings: requests.load,
  saveCzSettings: requests.save,
}))
vi.mock('../../app/realtime', async (importOriginal) => {
  // The replies go through the real refusal reading.
  const { answerOf } = await import('../../app/realtime/errors')
  return {
    ...(await importOriginal<object>()),
    command: async (...sent: unknown[]) => answerOf(await requests.command(...sent)),
  }
})

enableAutoUnmount(afterEach)

const CHOSEN = 'ab'.repeat(20)
const router = anyPathRouter()

beforeEach(() => {
  setActivePinia(createPinia())
  vi.stubGlobal('localStorage', memoryLocalStorage())
  resetMemoryFiles()
  forgetSettingsFile()
  forgetCzTitleTaps()
  Object.values(requests).forEach((f) => f.mockReset())
  vi.spyOn(console, 'log').mockImplementation(() => {})
  vi.spyOn(console, 'warn').mockImplementation(() => {})
})
afterEach(() => {
  vi.unstubAllGlobals()
  vi.restoreAllMocks()
})

/** The token and stand rows over one panel, as the section holds them. */
function mountRows(cryptoAvailable = true) {
  const panel = useCzPanel({ cryptoAvailable: () => cryptoAvailable, now: () => clock })
  return mount(() =>
    h('div', [
      h('h2', { 'data-test': 'title', onClick: panel.tapTitle }, '🔐 Честный Знак'),
      h(CzStandRow, { panel }),
      h(CzTokenRow, { panel }),
    ]),
  )
}
let clock = 0

describe('token row', () => {
  beforeEach(() => {
    useSettingsStore().crypto.thumbprint = CHOSEN
  })

  it('reads "no connection" without sending, and keeps the token button off with the reason', async () => {
    const wrapper = mountRows()
    expect(wrapper.get('[data-test=token-status]').text()).toBe('Неизвестно — сервер еще не ответил')
    await wrapper.get('[data-test=token-refresh]').trigger('click')
    await flushPromises()
    expect(wrapper.get('[data-test=token-status]').text()).toBe('Нет связи с сервером')
    expect(requests.command).not.toHaveBeenCalled()
    expect(wrapper.get('[data-test=token-get]').attributes('disabled')).toBeDefined()
    expect(wrapper.get('[data-test=token-readiness]').text()).toBe(
      'Нет связи с сервером — в Честный Знак ходит он',
    )
  })

  it('gets a token when ready, shows the failed stage and asks for the status again', async () => {
    useSocketStore().setConnected(true)
    Object.assign(useSettingsStore().crypto, {
      consentAt: '2025-01-01T00:00:00Z',
      consentScope: 'v1:auth+withdrawal',
    })
    requests.command.mockImplementation(async (name: string) =>
      name === 'czAuthCheck' ? { ok: false, stage: 'sign', error: 'нет ключа' } : { hasToken: false },
    )
    const wrapper = mountRows()
    expect(wrapper.find('[data-test=token-readiness]').exists()).toBe(false)
    await wrapper.get('[data-test=token-get]').trigger('click')
    await flushPromises()
    expect(wrapper.get('[data-test=token-result]').text()).toBe('❌ Подписать не удалось: нет ключа')
    expect(requests.command.mock.calls.map(([name]) => name)).toEqual(['czAuthCheck', 'czTokenStatus'])
    expect(wrapper.get('[data-test=token-status]').text()).toBe('Токен не получен')
  })

  it('is not shown without a chosen certificate', () => {
    useSettingsStore().crypto.thumbprint = null
    expect(mountRows().find('[data-test=token-status]').exists()).toBe(false)
  })
})

describe('stand row', () => {
  it('shows after ten quick taps on the title, not after nine, and switches the stand', async () => {
    useSocketStore().setConnected(true)
    requests.command.mockImplementation(async (name: string) =>
      name === 'czSetStand' ? { ok: true, stand: 'sandbox' } : { hasToken: false, stand: 'sandbox' },
    )
    const wrapper = mountRows()
    for (let i = 0; i < 9; i++) {
      clock = 1000 + i * 500
      await wrapper.get('[data-test=title]').trigger('click')
    }
    expect(wrapper.find('[data-test=stand-row]').exists()).toBe(false)
    clock += 3000
    await wrapper.get('[data-test=title]').trigger('click')
    expect(wrapper.get('[data-test=stand-row]').text()).toContain('Настоящая маркировка')
    await wrapper.get('[data-test=stand-sandbox]').trigger('click')
    await flushPromises()
    expect(requests.command).toHaveBeenCalledWith('czSetStand', { stand: 'sandbox' })
    expect(wrapper.get('[data-test=stand-result]').text()).toBe(
      '✅ Демо-стенд (песочница ЦРПТ). Токен этого контура нужно получить заново — кнопка ниже.',
    )
    expect(wrapper.get('[data-test=stand-row]').text()).toContain('Проверочный контур ЦРПТ')
  })
})

describe('section title', () => {
  it('carries the test-stand badge while the service says the account is on it', async () => {
    globalThis.localStorage.clear()
    czOnTestStand.value = false
    useSocketStore().setConnected(true)
    let stand = 'sandbox'
    requests.command.mockImplementation(async () => ({ hasToken: false, stand }))
    const settings = mount(DesktopSettings, {
      global: { plugins: [router], stubs: { PrintSection: true, CzSection: true, AssortmentSection: true } },
    })
    const badge = () => settings.find('[data-test=cz-stand-badge]')
    expect(badge().exists()).toBe(false)
    const panel = useCzPanel({ cryptoAvailable: () => true })
    await panel.refreshTokenStatus()
    await flushPromises()
    expect(badge().text()).toBe('демо-стенд')
    // Without a connection the stand is unknown: the badge stays as it was.
    useSocketStore().setConnected(false)
    await panel.refreshTokenStatus()
    await flushPromises()
    expect(badge().exists()).toBe(true)
    useSocketStore().setConnected(true)
    stand = 'prod'
    await panel.refreshTokenStatus()
    await flushPromises()
    expect(badge().exists()).toBe(false)
  })

  it('shows the kept stand on the next visit, before the section asks the service', async () => {
    useSocketStore().setConnected(true)
    requests.command.mockImplementation(async () => ({ hasToken: false, stand: 'sandbox' }))
    await useCzPanel({ cryptoAvailable: () => true }).refreshTokenStatus()
    await flushPromises()
    // A restart: the page's state is new, what this computer kept is not.
    czOnTestStand.value = false
    requests.command.mockReset()
    const settings = mount(DesktopSettings, {
      global: { plugins: [router], stubs: { PrintSection: true, CzSection: true, AssortmentSection: true } },
    })
    await flushPromises()
    expect(settings.get('[data-test=cz-stand-badge]').text()).toBe('демо-стенд')
    expect(requests.command).not.toHaveBeenCalled()
  })
})

describe('account options', () => {
  it('keeps "Сохранить" off for an INN of 11 digits and saves a valid one', async () => {
    requests.load.mockResolvedValue({ writeOff: false, checkMarks: true, inn: '', thumbprint: CHOSEN })
    requests.save.mockResolvedValue({ warning: 'ИНН не совпал с сертификатом' })
    const wrapper = mount(CzOptions, { props: { thumbprint: CHOSEN } })
    expect(wrapper.text()).toContain('Загружаем настройки…')
    await flushPromises()
    await wrapper.get('[data-test=options-inn]').setValue('77012345678')
    expect(wrapper.get('[data-test=options-inn-error]').text()).toBe(
      'В ИНН 10 цифр у организации или 12 у предпринимателя',
    )
    expect(wrapper.get('[data-test=options-save]').attributes('disabled')).toBeDefined()
    await wrapper.get('[data-test=options-inn]').setValue('7701234567')
    await wrapper.get('[data-test=options-write-off]').setValue(true)
    await wrapper.get('form').trigger('submit')
    await flushPromises()
    expect(requests.save).toHaveBeenCalledWith({
      writeOff: true,
      checkMarks: true,
      inn: '7701234567',
      thumbprint: CHOSEN,
    })
    expect(wrapper.get('[data-test=options-result]').text()).toBe(
      'Сохранено, но: ИНН не совпал с сертификатом',
    )
  })

  it('asks for a certificate first, and shows a failed load instead of the form', async () => {
    requests.load.mockResolvedValueOnce({ writeOff: false, checkMarks: false, inn: '', thumbprint: '' })
    const wrapper = mount(CzOptions, { props: { thumbprint: null } })
    await flushPromises()
    expect(wrapper.get('[data-test=options-no-certificate]').text()).toBe(
      'Сначала выберите сертификат подписи в этом разделе, затем сохраните настройки.',
    )
    expect(wrapper.get('[data-test=options-save]').attributes('disabled')).toBeDefined()
    requests.load.mockRejectedValueOnce(new Error('Сервер не ответил'))
    const failed = mount(CzOptions, { props: { thumbprint: CHOSEN } })
    await flushPromises()
    expect(failed.get('[data-test=options-load-error]').text()).toBe('Сервер не ответил')
    expect(failed.find('form').exists()).toBe(false)
  })
})

describe('place of activity rows', () => {
  it('shows the FIAS row once a group is chosen and keeps an address unreported', async () => {
    const settings = useSettingsStore()
    const wrapper = mount(PlaceOfActivityRows, { global: { plugins: [router] } })
    expect(wrapper.get('[data-test=groups-open]').text()).toBe('Не выбрана ›')
    expect(wrapper.find('[data-test=fias-input]').exists()).toBe(false)
    settings.crypto.productGroups = ['milk']
    await flushPromises()
    await wrapper.get('[data-test=fias-input]').setValue('  Москва, Ленина 1 ')
    await wrapper.get('[data-test=fias-input]').trigger('change')
    await flushPromises()
    expect((wrapper.get('[data-test=fias-input]').element as HTMLInputElement).value).toBe('москва, ленина 1')
    expect(wrapper.get('[data-test=fias-check]').text()).toContain('Код ФИАС должен выглядеть так')
    expect(wrapper.get('[data-test=fias-check]').classes()).toContain('place-rows__error')
    expect(wrapper.find('[data-test=fias-report]').exists()).toBe(false)
    expect(requests.command).not.toHaveBeenCalled()
    const stored = memoryFiles.get('.settings.dat')?.get('work') as { crypto: { fiasId: string } }
    expect(stored.crypto.fiasId).toBe('москва, ленина 1')
  })
})

describe('product-group screen', () => {
  const mountScreen = () => mount(ProductGroups, { global: listScreenGlobals() })

  it('finds, toggles and saves groups at once, and names the choice below', async () => {
    const wrapper = mountScreen()
    expect(wrapper.findAll('[data-test=group-row]')).toHaveLength(48)
    await wrapper.get('[data-test=group-search]').setValue('shoe')
    expect(wrapper.findAll('[data-test=group-row]').map((r) => r.text())).toEqual(['Обувь'])
    await wrapper.get('[data-test=group-row]').trigger('click')
    await flushPromises()
    expect(wrapper.get('[data-test=group-row]').text()).toBe('✓Обувь')
    const stored = memoryFiles.get('.settings.dat')?.get('work') as { crypto: { productGroups: string[] } }
    expect(stored.crypto.productGroups).toEqual(['shoes'])
    expect(wrapper.get('[data-test=group-summary]').text()).toBe('Выбрано: Обувь')
    await wrapper.get('[data-test=group-search]').setValue('ёжики')
    expect(wrapper.get('[data-test=group-empty]').text()).toBe(
      'Ничего не нашли по запросу «ёжики». Попробуйте другое слово — или напишите нам, если вашей группы нет в списке.',
    )
    await wrapper.get('[data-test=group-clear]').trigger('click')
    expect(wrapper.findAll('[data-test=group-row]')).toHaveLength(48)
  })
})
