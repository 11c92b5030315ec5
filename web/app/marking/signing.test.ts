// The page's own rules before any host call, the diagnosis cut into
// messages, and the certificate functions the settings section shares.
import { describe, expect, it } from 'vitest'
import {
  certificateDisplayName,
  certificateValidNow,
  certificatesSummary,
  cryptoStatusCode,
  reportedCertificate,
  unavailableCryptoStatus,
  type CertificateView,
} from './certificates'
import { EMPTY_DIAGNOSE_TEXT, splitDiagnoseText } from './diagnoseText'
import {
  BAD_THUMBPRINT_TEXT,
  EMPTY_DOCUMENT_TEXT,
  NOT_AUTH_STRING_TEXT,
  NO_CERTIFICATE_TEXT,
  NO_CONSENT_TEXT,
  OTHER_CERTIFICATE_TEXT,
  isConsentGranted,
  requiredConsentScope,
  signAuthDataRefusal,
  signDocumentRefusal,
} from './signingRules'

const CHOSEN = 'ab'.repeat(20)
const AT = '2025-01-01T00:00:00.000Z'
const DATA = 'a'.repeat(16)

describe('refusals of an authorisation string, first rule first', () => {
  it.each([
    ['15 characters', { data: 'a'.repeat(15), thumbprint: 'zz' }, CHOSEN, AT, NOT_AUTH_STRING_TEXT],
    ['257 characters', { data: 'a'.repeat(257), thumbprint: CHOSEN }, CHOSEN, AT, NOT_AUTH_STRING_TEXT],
    ['a dot in the data', { data: `${DATA}.`, thumbprint: CHOSEN }, CHOSEN, AT, NOT_AUTH_STRING_TEXT],
    ['a Cyrillic letter', { data: `${DATA}ж`, thumbprint: CHOSEN }, CHOSEN, AT, NOT_AUTH_STRING_TEXT],
    ['no data', { thumbprint: CHOSEN }, CHOSEN, AT, NOT_AUTH_STRING_TEXT],
    ['39 hex digits', { data: DATA, thumbprint: CHOSEN.slice(1) }, null, null, BAD_THUMBPRINT_TEXT],
    ['a non-hex digit', { data: DATA, thumbprint: `${CHOSEN.slice(1)}g` }, null, null, BAD_THUMBPRINT_TEXT],
    ['no certificate chosen', { data: DATA, thumbprint: CHOSEN }, null, null, NO_CERTIFICATE_TEXT],
    ['another certificate', { data: DATA, thumbprint: 'cd'.repeat(20) }, CHOSEN, AT, OTHER_CERTIFICATE_TEXT],
    ['no consent', { data: DATA, thumbprint: CHOSEN }, CHOSEN, null, NO_CONSENT_TEXT],
  ])('%s', (_what, request, chosen, consentAt, text) => {
    expect(signAuthDataRefusal(request, chosen, consentAt)).toBe(text)
  })

  it.each([
    ['16 characters of every allowed kind', 'aZ09_-'.padEnd(16, 'x'), CHOSEN],
    ['256 characters', 'A'.repeat(256), CHOSEN],
    ['the chosen thumbprint in another case', DATA, CHOSEN.toUpperCase()],
  ])('passes %s', (_what, data, thumbprint) => {
    expect(signAuthDataRefusal({ data, thumbprint }, CHOSEN, AT)).toBeNull()
  })
})

describe('refusals of a document', () => {
  it.each([
    [
      'an empty document before a bad thumbprint',
      { documentBase64: '', thumbprint: 'x' },
      EMPTY_DOCUMENT_TEXT,
    ],
    ['no document at all', { thumbprint: CHOSEN }, EMPTY_DOCUMENT_TEXT],
    ['a bad thumbprint', { documentBase64: 'AAAA', thumbprint: 'x' }, BAD_THUMBPRINT_TEXT],
    ['another certificate', { documentBase64: 'AAAA', thumbprint: 'cd'.repeat(20) }, OTHER_CERTIFICATE_TEXT],
    ['the chosen certificate', { documentBase64: 'AAAA', thumbprint: CHOSEN.toUpperCase() }, null],
  ])('%s', (_what, request, text) => {
    expect(signDocumentRefusal(request, CHOSEN, AT)).toBe(text)
  })
})

describe('consent scope', () => {
  it.each([
    [AT, requiredConsentScope, true],
    [AT, 'v1:auth', false],
    [AT, null, false],
    [null, requiredConsentScope, false],
  ])('given at %s under %s: %s', (at, scope, granted) => {
    expect(isConsentGranted(at, scope)).toBe(granted)
  })
})

describe('splitDiagnoseText', () => {
  it('cuts 130,000 characters of short lines into three pieces at line ends', () => {
    const line = 'x'.repeat(99)
    const text = Array.from({ length: 1300 }, () => line).join('\n')
    const pieces = splitDiagnoseText(text)
    expect(pieces).toHaveLength(3)
    expect(pieces.every((p) => p.length <= 60_000 && p.startsWith('x') && p.endsWith('x'))).toBe(true)
    expect(pieces.join('\n')).toBe(text)
  })

  it('cuts one line of 120,001 characters at the limit', () => {
    expect(splitDiagnoseText('y'.repeat(120_001)).map((p) => p.length)).toEqual([60_000, 60_000, 1])
  })

  it('closes the current piece before a long line and never makes an empty piece', () => {
    expect(splitDiagnoseText(`head\n${'z'.repeat(10)}\ntail`, 10)).toEqual(['head', 'z'.repeat(10), 'tail'])
    expect(splitDiagnoseText(`${'z'.repeat(10)}\n`, 10)).toEqual(['z'.repeat(10)])
  })

  it.each(['', '  \n\t '])('answers the empty text for %j', (text) => {
    expect(splitDiagnoseText(text)).toEqual([EMPTY_DIAGNOSE_TEXT])
  })
})

const certificate = (fields: Partial<CertificateView>): CertificateView => ({
  thumbprint: CHOSEN,
  subject: '',
  issuer: '',
  inn: null,
  innLe: null,
  innPersonal: null,
  validFrom: null,
  validTo: null,
  hasPrivateKey: false,
  ...fields,
})

describe('certificateValidNow', () => {
  const END = '31.12.2030 23:59:59'
  it.each([
    [END, '2030-12-31T23:59:58Z', true],
    [END, '2030-12-31T23:59:59Z', false],
    [END, '2031-01-01T00:00:00Z', false],
    ['31/12/2030', '2030-12-30T23:59:59Z', true],
    ['31.12.2030', '2030-12-31T00:00:00Z', false],
    ['2030-12-31', '2040-01-01T00:00:00Z', true],
    [null, '2040-01-01T00:00:00Z', true],
  ])('%s at %s: %s', (validTo, now, valid) => {
    expect(certificateValidNow({ validTo }, new Date(now))).toBe(valid)
  })
})

describe('certificateDisplayName', () => {
  it.each([
    ['CN="ООО ""Ромашка"", склад", O=ООО Ромашка, C=RU', 'ООО "Ромашка", склад'],
    ['O=Org, cn = Иванов Иван , C=RU', 'Иванов Иван'],
    ['CN=, O=Org', 'CN=, O=Org'],
    ['O=Org', 'O=Org'],
    ['', CHOSEN],
  ])('%s', (subject, name) => {
    expect(certificateDisplayName(certificate({ subject }))).toBe(name)
  })
})

describe('cryptoStatusCode', () => {
  const found = (paths: Partial<Record<'certmgrPath' | 'cryptcpPath' | 'csptestPath', string>>) => ({
    ...unavailableCryptoStatus(),
    ...paths,
  })
  it.each([
    [{ cryptcpPath: '/c', csptestPath: '/t' }, 'CP-1T'],
    [{}, 'CP-0'],
    [{ csptestPath: '/t' }, 'CP-0T'],
    [{ certmgrPath: '/m' }, 'CP-2'],
  ])('%j: %s', (paths, code) => {
    expect(cryptoStatusCode(found(paths))).toBe(code)
  })
  it('is nothing when available', () => {
    expect(
      cryptoStatusCode({ ...found({ certmgrPath: '/m', cryptcpPath: '/c' }), available: true }),
    ).toBeNull()
  })
})

describe('certificatesSummary and the reported form', () => {
  it('counts names, tax numbers and keys, and names an unreadable listing', () => {
    expect(certificatesSummary([])).toBe('сертификатов нет')
    expect(
      certificatesSummary([
        certificate({ subject: 'CN=A', inn: '7701234567', hasPrivateKey: true }),
        certificate({ subject: ' ' }),
      ]),
    ).toBe('2 шт., с именем 1, с ИНН 1, с закрытым ключом 1')
    expect(certificatesSummary([certificate({})])).toBe(
      '1 шт., с именем 0, с ИНН 0, с закрытым ключом 0, имена не прочитались — похоже на кодировку вывода',
    )
  })

  it('leaves out empty tax numbers and adds validity', () => {
    const now = new Date('2026-01-01T00:00:00Z')
    expect(Object.keys(reportedCertificate(certificate({ innPersonal: '500100732259' }), now))).toEqual([
      'thumbprint',
      'subject',
      'issuer',
      'inn',
      'innPersonal',
      'validFrom',
      'validTo',
      'hasPrivateKey',
      'isValid',
    ])
    expect(reportedCertificate(certificate({ validTo: '01.01.2025' }), now).isValid).toBe(false)
  })
})
