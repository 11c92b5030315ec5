// @vitest-environment node
// The place of activity, the token, the stand and the account's marking
// options against the stand-in service over real Socket.IO.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { getOrCreateDeviceId } from '../auth/deviceId'
import { memoryFiles } from '../../test-support/hostFakes'
import { RefusalError } from '../realtime'
import { connectTo, roundTrip, standInForFile, waitFor } from '../../test-support/standIn'
import { fakeHostForEachTest } from '../../test-support/fakeHost'
import { useSettingsStore } from '../settings/settingsStore'
import { loadCzSettings, saveCzSettings } from './czSettings'
import { switchStand } from './czStand'
import { fetchTokenStatus, requestToken } from './czToken'
import { saveFiasInput, syncFias } from './fias'
import { startCryptoAgent, stopCryptoAgent } from './signingAgent'
import { readSignLog } from './signLog'
import { requiredConsentScope } from './signingRules'

vi.mock('../shell/store', async () => (await import('../../test-support/hostFakes')).fakeShellStore)

const FIAS = '0c5b2444-70a0-4932-980c-b4dc0d3f02b5'
const CHOSEN = 'ab'.repeat(20)

const sent = (name: string) => service.received().filter((m) => m.c === name)
const storedCrypto = () =>
  (memoryFiles.get('.settings.dat')?.get('work') as { crypto: Record<string, unknown> }).crypto

const service = await standInForFile()
fakeHostForEachTest(async (m) => {
  if (m.cmd === 'sign_auth_data') return Buffer.from('signature').toString('base64')
  if (m.cmd === 'crypto_available') return { available: false, searched: [] }
  return null
})
beforeEach(async () => {
  await connectTo(service)
})
afterEach(() => stopCryptoAgent())

describe('place of activity', () => {
  it('stores a code typed in upper case with spaces trimmed and lower-cased, and reports it', async () => {
    const saved = await saveFiasInput(`  ${FIAS.toUpperCase()} `)
    expect(saved).toEqual({ value: FIAS, report: { ok: true, message: 'Код передан на сервер' } })
    expect(useSettingsStore().crypto.fiasId).toBe(FIAS)
    expect(storedCrypto().fiasId).toBe(FIAS)
    expect(service.signingState().workplaces).toEqual({ [await getOrCreateDeviceId()]: FIAS })
  })

  it('keeps an address typed instead of a code but never reports it', async () => {
    expect(await saveFiasInput('Москва, Ленина 1')).toEqual({ value: 'москва, ленина 1', report: undefined })
    expect(storedCrypto().fiasId).toBe('москва, ленина 1')
    syncFias()
    await roundTrip(service)
    expect(sent('reportWorkplace')).toEqual([])
  })

  it("says when the organisation's own address wins", async () => {
    service.configureSigning({ organizationFiasId: '11111111-2222-3333-4444-555555555555' })
    expect((await saveFiasInput(FIAS)).report).toEqual({
      ok: true,
      message:
        'Код передан, но вывод пойдет по адресу из настроек организации — он главнее кода с устройства',
    })
  })

  it('clears the stored code for an empty field and reports the stored one on connecting', async () => {
    useSettingsStore().crypto.fiasId = FIAS
    syncFias()
    await waitFor(() => sent('reportWorkplace').length === 1, 'report')
    expect(await saveFiasInput('  ')).toEqual({ value: '', report: undefined })
    expect(storedCrypto().fiasId).toBeNull()
  })
})

describe('token', () => {
  it('gets a token through a signature the page makes, and logs it', async () => {
    Object.assign(useSettingsStore().crypto, {
      thumbprint: CHOSEN,
      consentAt: new Date().toISOString(),
      consentScope: requiredConsentScope,
    })
    startCryptoAgent()
    const text = await requestToken(CHOSEN, '7701234567')
    expect(text).toMatch(
      /^✅ Токен получен\. Действует до .+ · осталось (9 ч 59|10 ч 0) мин · ИНН 7701234567$/,
    )
    expect(sent('signResult')).toHaveLength(1)
    expect(readSignLog().map((e) => [e.event, e.note])).toEqual([
      ['token', 'Токен Честного Знака получен'],
      ['auth', undefined],
    ])
    expect(await fetchTokenStatus(true)).toMatchObject({ hasToken: true, inn: '7701234567', stand: 'prod' })
  })

  it('reads a refused signature as the "sign" stage with the refusal', async () => {
    startCryptoAgent()
    expect(await requestToken(CHOSEN, null)).toBe(
      '❌ Подписать не удалось: Сертификат для Честного Знака не выбран в настройках приложения',
    )
    expect(readSignLog()[0]).toMatchObject({
      event: 'refused',
      note: 'Сертификат для Честного Знака не выбран в настройках приложения',
    })
  })

  it.each([
    [{ ok: false }, '❌ Авторизация не прошла', 'авторизация не прошла'],
    [
      { ok: false, stage: 'key', error: 'нет связи' },
      '❌ Честный Знак не дал строку для подписи: нет связи',
      'нет связи',
    ],
  ])('reads the answer %j', async (payload, text, note) => {
    service.script('czAuthCheck', [{ payload }])
    expect(await requestToken(CHOSEN, null)).toBe(text)
    expect(readSignLog()[0]).toMatchObject({ event: 'refused', note })
  })

  it('does not ask about the token without a connection, and names a silent service', async () => {
    expect(await fetchTokenStatus(false)).toMatchObject({ hasToken: false, error: 'Нет связи с сервером' })
    expect(sent('czTokenStatus')).toEqual([])
    service.script('czTokenStatus', [{ payload: {}, replyName: 'other' }])
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] })
    try {
      const status = fetchTokenStatus(true)
      await vi.advanceTimersByTimeAsync(10_001)
      expect(await status).toMatchObject({ hasToken: false, error: 'Сервер не ответил про токен' })
    } finally {
      vi.useRealTimers()
    }
  })
})

describe('stand', () => {
  it('switches to the sandbox, logs the stand and drops the token of the other stand', async () => {
    expect(await switchStand('sandbox', CHOSEN)).toEqual({
      text: '✅ Демо-стенд (песочница ЦРПТ). Токен этого контура нужно получить заново — кнопка ниже.',
      error: false,
    })
    expect(readSignLog()[0]).toMatchObject({
      event: 'stand',
      thumbprint: CHOSEN,
      note: 'Демо-стенд (песочница ЦРПТ)',
    })
    expect(await fetchTokenStatus(true)).toMatchObject({ hasToken: false, stand: 'sandbox' })
  })

  it('writes no entry for a switch the service refuses', async () => {
    service.script('czSetStand', [{ payload: { ok: false, error: 'нет прав' } }, { payload: { ok: false } }])
    expect(await switchStand('sandbox', null)).toEqual({
      text: '❌ Контур не переключен: нет прав',
      error: true,
    })
    expect(await switchStand('sandbox', null)).toEqual({ text: '❌ Контур не переключен', error: true })
    expect(readSignLog()).toEqual([])
  })
})

describe('account options', () => {
  it('takes the local certificate when the account names none, and saves with the INN trimmed', async () => {
    expect(await loadCzSettings(CHOSEN)).toEqual({
      writeOff: false,
      checkMarks: true,
      inn: '',
      thumbprint: CHOSEN,
    })
    expect(
      await saveCzSettings({ writeOff: true, checkMarks: false, inn: ' 7701234567 ', thumbprint: CHOSEN }),
    ).toEqual({
      warning: null,
    })
    expect(sent('czSettingsSave')[0]!.p).toEqual({
      thumbprint: CHOSEN,
      inn: '7701234567',
      writeOff: true,
      checkMarks: false,
    })
    service.configureSigning({
      czSettings: { writeOff: true, checkMarks: false, organizationInn: ' 7701234567 ', thumbprint: ' ef ' },
    })
    expect(await loadCzSettings(CHOSEN)).toEqual({
      writeOff: true,
      checkMarks: false,
      inn: '7701234567',
      thumbprint: 'ef',
    })
  })

  it('passes on a warning and a refusal', async () => {
    service.script('czSettingsSave', [
      { payload: { ok: true, warning: 'ИНН не совпал' } },
      { payload: { error: 'forbidden' } },
    ])
    const values = { writeOff: false, checkMarks: false, inn: '', thumbprint: CHOSEN }
    expect(await saveCzSettings(values)).toEqual({ warning: 'ИНН не совпал' })
    await expect(saveCzSettings(values)).rejects.toBeInstanceOf(RefusalError)
  })
})
