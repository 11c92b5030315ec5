// @vitest-environment node
// The signing agent against the stand-in service over real Socket.IO, with
// the host's bridge stood in for: every request pushed gets exactly one
// signResult, refusals never reach the host, and the sign log keeps each outcome.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import {
  connectTo,
  roundTrip,
  standInForFile,
  waitFor,
  type StandInService,
} from '../../test-support/standIn'
import { fakeHostForEachTest } from '../../test-support/fakeHost'
import { useSettingsStore } from '../settings/settingsStore'
import { removeFakeShell, type Posted } from '../../test-support/fakeShell'
import { BROWSER_SIGNING_TEXT } from './cryptoPro'
import { DIAGNOSE_UNSUPPORTED_TEXT, startCryptoAgent, stopCryptoAgent } from './signingAgent'
import { readSignLog } from './signLog'
import {
  EMPTY_DOCUMENT_TEXT,
  NOT_AUTH_STRING_TEXT,
  NO_CONSENT_TEXT,
  OTHER_CERTIFICATE_TEXT,
  requiredConsentScope,
} from './signingRules'

vi.mock('../shell/store', async () => (await import('../../test-support/hostFakes')).fakeShellStore)

const CHOSEN = 'ab'.repeat(20)
const OTHER = 'cd'.repeat(20)
const AUTH = 'Key_0123456789-abcdef'
const HOST_FAILURE =
  'Подпись не создана. Контейнер закрыт паролем — снимите пароль или задайте его в настройках.'
const CERTIFICATE = {
  thumbprint: CHOSEN,
  subject: 'CN=Иванов Иван, INN=500100732259',
  issuer: 'CN=CA',
  inn: '500100732259',
  innLe: null,
  innPersonal: '500100732259',
  validFrom: '01.01.2024 00:00:00',
  validTo: '01.01.2099 00:00:00',
  hasPrivateKey: true,
}
const STATUS = {
  available: true,
  version: 'Certmgr 5.0',
  certmgrPath: '/opt/cprocsp/bin/amd64/certmgr',
  cryptcpPath: '/opt/cprocsp/bin/amd64/cryptcp',
  searched: ['/opt/cprocsp/bin'],
  csptestPath: null,
}

let diagnosis: string
let hostRefusal: string | null
let listingRefusal: string | null

async function bridge(m: Posted): Promise<unknown> {
  switch (m.cmd) {
    case 'plugin:os|hostname':
      return ` ${'склад-'.repeat(30)} `
    case 'crypto_available':
      return STATUS
    case 'list_certificates':
      if (listingRefusal) throw listingRefusal
      return [CERTIFICATE]
    case 'crypto_diagnose':
      return diagnosis
    case 'sign_auth_data':
    case 'sign_document':
      if (hostRefusal) throw hostRefusal
      return Buffer.from(`signature:${m.cmd}`).toString('base64')
    case 'get_printers':
      return []
    default:
      return null
  }
}

const sent = (name: string) => service.received().filter((m) => m.c === name)
const signings = () => posted.filter((m) => m.cmd.startsWith('sign_'))
const resultsOf = (requestId: string) => sent('signResult').filter((m) => m.p.requestId === requestId)

/** Pushes a request and waits for its answer, then a moment more for any second answer. */
async function ask(request: Parameters<StandInService['requestSignature']>[0]) {
  const requestId = service.requestSignature(request)
  await waitFor(() => resultsOf(requestId).length > 0, `the answer to ${requestId}`)
  await roundTrip(service)
  await roundTrip(service)
  return resultsOf(requestId).map((m) => m.p)
}

function chooseWithConsent(scope: string | null = requiredConsentScope): void {
  Object.assign(useSettingsStore().crypto, {
    thumbprint: CHOSEN,
    inn: '500100732259',
    consentAt: '2025-05-01T10:00:00.000Z',
    consentSubject: 'Иванов Иван',
    consentScope: scope,
  })
}

const service = await standInForFile()
const posted = fakeHostForEachTest(bridge)
beforeEach(async () => {
  diagnosis = 'cryptcp 5.0\nusage: -sign'
  hostRefusal = null
  listingRefusal = null
  await connectTo(service)
})
afterEach(() => stopCryptoAgent())

describe('on connecting', () => {
  it('reports the certificates, the CryptoPro status, the computer, the consent and the printers', async () => {
    chooseWithConsent()
    startCryptoAgent()
    await waitFor(() => sent('cryptoConsent').length === 1 && sent('reportPrinters').length === 1, 'reports')
    const [report] = sent('reportCertificates')
    expect(report!.p).toEqual({
      certificates: [{ ...CERTIFICATE, innLe: undefined, isValid: true }],
      crypto: {
        available: true,
        version: 'Certmgr 5.0',
        certmgrPath: STATUS.certmgrPath,
        cryptcpPath: STATUS.cryptcpPath,
        csptestPath: null,
      },
      deviceName: 'склад-'.repeat(30).trim().slice(0, 100),
    })
    expect(sent('cryptoConsent')[0]!.p).toEqual({
      thumbprint: CHOSEN,
      inn: '500100732259',
      subject: 'Иванов Иван',
      granted: true,
      at: '2025-05-01T10:00:00.000Z',
    })
  })

  it('reports an old-scope consent as not granted, and nothing without a chosen certificate', async () => {
    chooseWithConsent('v1:auth')
    startCryptoAgent()
    await waitFor(() => sent('cryptoConsent').length === 1, 'consent')
    expect(sent('cryptoConsent')[0]!.p.granted).toBe(false)
    useSettingsStore().crypto.thumbprint = null
    service.push('requestCertificates.push')
    await waitFor(() => sent('reportCertificates').length === 2, 'the second report')
    await roundTrip(service)
    expect(sent('cryptoConsent')).toHaveLength(1)
  })

  it('answers a burst of requests with one listing', async () => {
    startCryptoAgent()
    await waitFor(() => sent('reportCertificates').length === 1, 'the report on connecting')
    for (let i = 0; i < 40; i++) service.push('requestCertificates.push')
    await waitFor(() => sent('reportCertificates').length >= 2, 'the report on request')
    await roundTrip(service)
    await roundTrip(service)
    const listings = posted.filter((m) => m.cmd === 'list_certificates').length
    expect(listings).toBeGreaterThanOrEqual(2)
    expect(listings).toBeLessThanOrEqual(3)
    expect(sent('reportCertificates').length).toBe(listings)
  })

  it('reports an empty list when the store cannot be read', async () => {
    listingRefusal = 'certmgr вернул ошибку: сертификаты не найдены'
    startCryptoAgent()
    await waitFor(() => sent('reportCertificates').length === 1, 'report')
    expect(sent('reportCertificates')[0]!.p).toEqual({ certificates: [] })
  })
})

describe('signing requests', () => {
  beforeEach(async () => {
    chooseWithConsent()
    startCryptoAgent()
    await waitFor(() => sent('reportCertificates').length === 1, 'report')
  })

  it.each([
    {
      what: 'an authorisation string for the chosen certificate in upper case',
      request: { kind: 'auth' as const, data: AUTH, thumbprint: CHOSEN.toUpperCase() },
      host: { cmd: 'sign_auth_data', args: { data: AUTH, thumbprint: CHOSEN.toUpperCase() } },
      result: { signature: Buffer.from('signature:sign_auth_data').toString('base64') },
      entry: { event: 'auth', thumbprint: CHOSEN.toUpperCase() },
    },
    {
      what: 'an authorisation string of 256 characters',
      request: { kind: 'auth' as const, data: 'x'.repeat(256), thumbprint: CHOSEN },
      host: { cmd: 'sign_auth_data', args: { data: 'x'.repeat(256), thumbprint: CHOSEN } },
      result: { signature: Buffer.from('signature:sign_auth_data').toString('base64') },
      entry: { event: 'auth', thumbprint: CHOSEN },
    },
    {
      what: 'a withdrawal document',
      request: {
        kind: 'document' as const,
        documentBase64: 'eyJhIjoxfQ==',
        documentType: 'LK_RECEIPT',
        thumbprint: CHOSEN,
      },
      host: {
        cmd: 'sign_document',
        args: { documentBase64: 'eyJhIjoxfQ==', documentType: 'LK_RECEIPT', thumbprint: CHOSEN },
      },
      result: { signature: Buffer.from('signature:sign_document').toString('base64') },
      entry: { event: 'document', thumbprint: CHOSEN, note: 'LK_RECEIPT' },
    },
    {
      what: 'an authorisation string of 15 characters',
      request: { kind: 'auth' as const, data: 'x'.repeat(15), thumbprint: CHOSEN },
      host: null,
      result: { error: NOT_AUTH_STRING_TEXT },
      entry: { event: 'refused', thumbprint: CHOSEN, note: NOT_AUTH_STRING_TEXT },
    },
    {
      what: 'another certificate',
      request: { kind: 'auth' as const, data: AUTH, thumbprint: OTHER },
      host: null,
      result: { error: OTHER_CERTIFICATE_TEXT },
      entry: { event: 'refused', thumbprint: OTHER, note: OTHER_CERTIFICATE_TEXT },
    },
    {
      what: 'an empty document',
      request: {
        kind: 'document' as const,
        documentBase64: '',
        documentType: 'LP_RETURN',
        thumbprint: 'bad',
      },
      host: null,
      result: { error: EMPTY_DOCUMENT_TEXT },
      entry: { event: 'refused', thumbprint: 'bad', note: `LP_RETURN: ${EMPTY_DOCUMENT_TEXT}` },
    },
  ])('$what', async ({ request, host, result, entry }) => {
    const answers = await ask(request)
    expect(answers).toEqual([{ requestId: expect.any(String), ...result }])
    expect(signings()).toEqual(host ? [host] : [])
    expect(readSignLog()).toEqual([{ at: expect.any(String), ...entry }])
  })

  it('answers the host failure text and logs it', async () => {
    hostRefusal = HOST_FAILURE
    expect(await ask({ kind: 'auth', data: AUTH, thumbprint: CHOSEN })).toEqual([
      { requestId: expect.any(String), error: HOST_FAILURE },
    ])
    expect(
      await ask({ kind: 'document', documentBase64: 'AAAA', documentType: 'LK_RECEIPT', thumbprint: CHOSEN }),
    ).toEqual([{ requestId: expect.any(String), error: HOST_FAILURE }])
    expect(readSignLog().map((e) => e.note)).toEqual([`LK_RECEIPT: ${HOST_FAILURE}`, HOST_FAILURE])
  })

  it('refuses every request under a consent of an older scope', async () => {
    useSettingsStore().crypto.consentScope = 'v1:auth'
    expect(await ask({ kind: 'auth', data: AUTH, thumbprint: CHOSEN })).toEqual([
      { requestId: expect.any(String), error: NO_CONSENT_TEXT },
    ])
    useSettingsStore().crypto.consentScope = null
    expect(
      await ask({ kind: 'document', documentBase64: 'AAAA', documentType: 'LK_RECEIPT', thumbprint: CHOSEN }),
    ).toEqual([{ requestId: expect.any(String), error: NO_CONSENT_TEXT }])
    expect(signings()).toEqual([])
  })

  it('answers several requests in flight, each once under its own id', async () => {
    const ids = [
      service.requestSignature({ kind: 'auth', data: AUTH, thumbprint: CHOSEN }),
      service.requestSignature({ kind: 'auth', data: AUTH, thumbprint: OTHER }),
      service.requestSignature({
        kind: 'document',
        documentBase64: 'AAAA',
        documentType: 'LK_RECEIPT',
        thumbprint: CHOSEN,
      }),
    ]
    await waitFor(() => ids.every((id) => resultsOf(id).length > 0), 'all answers')
    await roundTrip(service)
    expect(ids.map((id) => resultsOf(id).length)).toEqual([1, 1, 1])
    expect(service.signingState().results.map((r) => r.known)).toEqual([true, true, true])
  })

  it('never logs the data, the document or the signature', async () => {
    await ask({ kind: 'auth', data: AUTH, thumbprint: CHOSEN })
    await ask({
      kind: 'document',
      documentBase64: 'eyJzZWNyZXQiOjF9',
      documentType: 'LK_RECEIPT',
      thumbprint: CHOSEN,
    })
    const logged = JSON.stringify([vi.mocked(console.log).mock.calls, vi.mocked(console.warn).mock.calls])
    expect(logged).toContain(CHOSEN.slice(0, 8))
    for (const secret of [AUTH, 'eyJzZWNyZXQiOjF9', 'c2lnbmF0dXJl', CHOSEN])
      expect(logged).not.toContain(secret)
  })

  it('stops answering once stopped', async () => {
    stopCryptoAgent()
    const requestId = service.requestSignature({ kind: 'auth', data: AUTH, thumbprint: CHOSEN })
    await roundTrip(service)
    await roundTrip(service)
    expect(resultsOf(requestId)).toEqual([])
  })
})

describe('support diagnosis', () => {
  beforeEach(() => startCryptoAgent())

  it.each(['supportDiagnose.push', 'supportDiagnose'])('sends the text in pieces under %s', async (name) => {
    diagnosis = Array.from({ length: 1300 }, () => 'x'.repeat(99)).join('\n')
    service.push(name, { requestId: 'd-1' })
    await waitFor(() => sent('supportDiagnose.chunk').length === 3, 'chunks')
    expect(sent('supportDiagnose.chunk').map(({ p }) => [p.requestId, p.seq, p.total, p.error])).toEqual([
      ['d-1', 0, 3, undefined],
      ['d-1', 1, 3, undefined],
      ['d-1', 2, 3, undefined],
    ])
    expect(
      sent('supportDiagnose.chunk')
        .map(({ p }) => p.text)
        .join('\n'),
    ).toBe(diagnosis)
  })
})

describe('outside the application host', () => {
  it('reports nothing, refuses signing with the browser text and answers diagnosis with its error', async () => {
    removeFakeShell()
    chooseWithConsent()
    startCryptoAgent()
    expect(await ask({ kind: 'auth', data: AUTH, thumbprint: CHOSEN })).toEqual([
      { requestId: expect.any(String), error: BROWSER_SIGNING_TEXT },
    ])
    service.push('supportDiagnose', {})
    await waitFor(() => sent('supportDiagnose.chunk').length === 1, 'chunk')
    expect(sent('supportDiagnose.chunk')[0]!.p).toEqual({
      requestId: '',
      seq: 0,
      total: 1,
      text: '',
      error: DIAGNOSE_UNSUPPORTED_TEXT,
    })
    expect(sent('reportCertificates')).toEqual([])
    expect(readSignLog()[0]).toMatchObject({ event: 'refused', note: BROWSER_SIGNING_TEXT })
  })
})
