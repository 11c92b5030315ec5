// The marking settings section over mocked host commands: the folder sent
// again on opening, choosing a certificate, the consent only after the
// dialog is confirmed, its withdrawal, and the test signature.
import { enableAutoUnmount, flushPromises, mount } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { memoryFiles, memoryLocalStorage, resetMemoryFiles } from '../../test-support/hostFakes'
import { anyPathRouter } from '../../test-support/screenMount'
import { unavailableCryptoStatus, type CertificateView } from '../../app/marking/certificates'
import { readSignLog } from '../../app/marking/signLog'
import { forgetSettingsFile } from '../../app/settings/persistence'
import { useSettingsStore } from '../../app/settings/settingsStore'
import CzSection from './CzSection.vue'

const host = vi.hoisted(() => ({
  probe: vi.fn(),
  list: vi.fn(),
  setDir: vi.fn(),
  sign: vi.fn(),
  diagnose: vi.fn(),
  send: vi.fn(),
  order: [] as string[],
}))
vi.mock('../../app/shell/store', async () => (await import('../../test-support/hostFakes')).fakeShellStore)
vi.mock('../../app/marking/cryptoPro', () => ({
  probeCryptoPro: host.probe,
  readCertificates: host.list,
  setCryptoProDir: host.setDir,
  signAuthString: host.sign,
  runCryptoDiagnose: host.diagnose,
}))
vi.mock('../../app/marking/czSettings', async (importOriginal) => ({
  ...(await importOriginal<object>()),
  loadCzSettings: () => new Promise(() => {}),
}))
vi.mock('../../app/realtime', async (importOriginal) => ({
  ...(await importOriginal<object>()),
  sendMessage: host.send,
}))

enableAutoUnmount(afterEach)

const router = anyPathRouter()

function certificate(name: string, thumbprint: string, inn: string | null): CertificateView {
  return {
    thumbprint,
    subject: `CN=${name}`,
    issuer: 'CN=УЦ',
    inn,
    innLe: null,
    innPersonal: null,
    validFrom: null,
    validTo: '31.12.2030 00:00:00',
    hasPrivateKey: true,
  }
}
const IVAN = certificate('Иван Петров', 'A'.repeat(40), '771234567890')
const OLGA = certificate('Ольга Смирнова', 'B'.repeat(40), null)
const AVAILABLE = { ...unavailableCryptoStatus(), available: true, version: '5.0.13000' }

const storedCrypto = () =>
  (memoryFiles.get('.settings.dat')?.get('work') as { crypto: Record<string, unknown> } | undefined)?.crypto

async function mountSection() {
  const wrapper = mount(CzSection, { global: { plugins: [router] } })
  await flushPromises()
  return wrapper
}

const certificateButton = (wrapper: Awaited<ReturnType<typeof mountSection>>, name: string) =>
  wrapper.findAll('[data-test=certificate]').find((b) => b.text().startsWith(name))!

beforeEach(() => {
  setActivePinia(createPinia())
  vi.stubGlobal('localStorage', memoryLocalStorage())
  resetMemoryFiles()
  forgetSettingsFile()
  Object.values(host).forEach((f) => (Array.isArray(f) ? (f.length = 0) : f.mockReset()))
  host.probe.mockImplementation(async () => (host.order.push('probe'), AVAILABLE))
  host.setDir.mockImplementation(async (dir: string) => (host.order.push(`dir ${dir}`), AVAILABLE))
  host.list.mockResolvedValue([IVAN, OLGA])
  host.send.mockImplementation((name: string, p: Record<string, unknown>) =>
    host.order.push(`${name} ${p.granted} ${useSettingsStore().crypto.thumbprint?.slice(0, 1)}`),
  )
  vi.spyOn(console, 'log').mockImplementation(() => {})
  vi.spyOn(console, 'warn').mockImplementation(() => {})
})
afterEach(() => {
  vi.unstubAllGlobals()
  vi.restoreAllMocks()
})

describe('marking settings section', () => {
  it('sends the stored folder before probing, and says when the chosen certificate is gone', async () => {
    Object.assign(useSettingsStore().crypto, { dir: '/opt/cprocsp/bin', thumbprint: 'C'.repeat(40) })
    const wrapper = await mountSection()
    expect(host.order.slice(0, 2)).toEqual(['dir /opt/cprocsp/bin', 'probe'])
    expect(wrapper.get('[data-test=crypto-status]').text()).toBe('5.0.13000')
    expect(wrapper.get('[data-test=crypto-error]').text()).toBe(
      'Выбранный ранее сертификат больше не найден — выберите другой',
    )
  })

  it('takes a typed folder, stores and sends it, then lists the certificates', async () => {
    host.probe.mockResolvedValueOnce({ ...unavailableCryptoStatus(), certmgrPath: '/x/certmgr' })
    const wrapper = await mountSection()
    expect(wrapper.get('[data-test=crypto-status]').text()).toBe('Найден не полностью · CP-2')
    expect(wrapper.get('[data-test=crypto-code]').text()).toBe('CP-2')
    expect(wrapper.find('[data-test=certificate]').exists()).toBe(false)
    await wrapper.get('[data-test=crypto-dir]').setValue('  /opt/other/bin ')
    await flushPromises()
    expect(host.setDir).toHaveBeenCalledWith('/opt/other/bin')
    expect(storedCrypto()?.dir).toBe('/opt/other/bin')
    expect(wrapper.findAll('[data-test=certificate]')).toHaveLength(2)
    expect(wrapper.find('[data-test=crypto-dir]').exists()).toBe(false)
  })

  it('records a consent only once the dialog is confirmed, with the name shown and the current scope', async () => {
    const wrapper = await mountSection()
    await certificateButton(wrapper, 'Иван Петров').trigger('click')
    await flushPromises()
    expect(storedCrypto()).toMatchObject({
      thumbprint: IVAN.thumbprint,
      inn: '771234567890',
      consentAt: null,
    })
    expect(wrapper.get('[data-test=consent-state]').text()).toBe(
      'Не выдано — приложение отказывает серверу в подписи',
    )

    await wrapper.get('[data-test=consent-open]').trigger('click')
    expect(wrapper.get('[data-test=consent-dialog]').text()).toContain(
      'сертификатом Иван Петров, ИНН 771234567890?',
    )
    await wrapper.get('.vn-backdrop').trigger('click')
    expect(wrapper.find('[data-test=consent-dialog]').exists()).toBe(false)
    expect(useSettingsStore().crypto.consentAt).toBeNull()
    expect(host.send).not.toHaveBeenCalled()

    await wrapper.get('[data-test=consent-open]').trigger('click')
    await wrapper.get('[data-test=consent-give]').trigger('click')
    await flushPromises()
    expect(storedCrypto()).toMatchObject({
      consentSubject: 'Иван Петров',
      consentScope: 'v1:auth+withdrawal',
    })
    expect(host.send).toHaveBeenCalledWith(
      'cryptoConsent',
      expect.objectContaining({ granted: true, subject: 'Иван Петров' }),
    )
    expect(readSignLog()[0]).toMatchObject({
      event: 'consent',
      thumbprint: IVAN.thumbprint,
      note: 'Иван Петров',
    })
    expect(wrapper.get('[data-test=consent-state]').text()).toMatch(/^Выдано .* · Иван Петров$/)
    expect(wrapper.findAll('[data-test=sign-log-entry]')[0]!.text()).toMatch(
      /Разрешение выдано — Иван Петров$/,
    )
  })

  it('withdraws the consent before another certificate is chosen', async () => {
    Object.assign(useSettingsStore().crypto, {
      thumbprint: IVAN.thumbprint,
      inn: '771234567890',
      consentAt: '2026-03-01T10:00:00Z',
      consentSubject: 'Иван Петров',
      consentScope: 'v1:auth+withdrawal',
    })
    const wrapper = await mountSection()
    await certificateButton(wrapper, 'Ольга Смирнова').trigger('click')
    await flushPromises()
    // The withdrawal went out while the old certificate was still the chosen one.
    expect(host.order.filter((line) => line.startsWith('cryptoConsent'))).toEqual(['cryptoConsent false A'])
    expect(readSignLog()[0]).toMatchObject({
      event: 'revoke',
      thumbprint: IVAN.thumbprint,
      note: 'Иван Петров',
    })
    expect(storedCrypto()).toMatchObject({
      thumbprint: OLGA.thumbprint,
      inn: '771234567890',
      consentAt: null,
      consentScope: null,
      consentSubject: 'Ольга Смирнова',
    })
  })

  it('asks again for a consent of an older scope, and withdraws a given one at once', async () => {
    Object.assign(useSettingsStore().crypto, {
      thumbprint: IVAN.thumbprint,
      consentAt: '2026-03-01T10:00:00Z',
      consentScope: 'v0:auth',
    })
    const wrapper = await mountSection()
    expect(wrapper.get('[data-test=consent-state]').text()).toBe(
      'Приложение стало подписывать больше, чем при выдаче разрешения — подтвердите заново',
    )
    expect(wrapper.find('[data-test=consent-open]').exists()).toBe(true)

    useSettingsStore().crypto.consentScope = 'v1:auth+withdrawal'
    await flushPromises()
    await wrapper.get('[data-test=consent-withdraw]').trigger('click')
    await flushPromises()
    expect(host.send).toHaveBeenCalledWith('cryptoConsent', expect.objectContaining({ granted: false }))
    expect(readSignLog()[0]!.event).toBe('revoke')
    expect(storedCrypto()).toMatchObject({ consentAt: null, consentScope: null })
  })

  it('signs a test string with the chosen certificate and then offers the consent', async () => {
    useSettingsStore().crypto.thumbprint = IVAN.thumbprint
    host.sign.mockResolvedValue('M'.repeat(2048))
    const wrapper = await mountSection()
    await wrapper.get('[data-test=test-signature]').trigger('click')
    await flushPromises()
    expect(host.sign).toHaveBeenCalledWith(expect.stringMatching(/^[0-9a-f]{32}$/), IVAN.thumbprint)
    expect(wrapper.get('[data-test=test-result]').text()).toBe('Подпись получена, 2048 символов base64')
    expect(wrapper.find('[data-test=consent-dialog]').exists()).toBe(true)

    host.sign.mockRejectedValue(new Error('cryptcp: ключ недоступен'))
    await wrapper.get('.vn-backdrop').trigger('click')
    await wrapper.get('[data-test=test-signature]').trigger('click')
    await flushPromises()
    expect(wrapper.get('[data-test=test-result]').text()).toBe('cryptcp: ключ недоступен')
  })
})
