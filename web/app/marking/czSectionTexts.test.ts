// The marking settings section's derivations: the CryptoPro status line,
// the certificate buttons, the mismatch warnings and the consent state.
import { describe, expect, it } from 'vitest'
import { unavailableCryptoStatus, type CertificateView } from './certificates'
import {
  accountMismatch,
  certificateButtonText,
  consentName,
  consentState,
  cryptoDirPlaceholder,
  cryptoMissingText,
  cryptoStatusLine,
  lastDocumentSignAt,
  lostCertificateError,
  testSignatureString,
  tokenCertificate,
  tokenMismatchText,
} from './czSectionTexts'

const status = (tools: Partial<ReturnType<typeof unavailableCryptoStatus>>) => ({
  ...unavailableCryptoStatus(),
  ...tools,
})

function certificate(
  name: string,
  thumbprint: string,
  fields: Partial<CertificateView> = {},
): CertificateView {
  return {
    thumbprint,
    subject: `CN=${name}, O=Склад`,
    issuer: 'CN=УЦ',
    inn: null,
    innLe: null,
    innPersonal: null,
    validFrom: null,
    validTo: null,
    hasPrivateKey: true,
    ...fields,
  }
}

const IVAN = certificate('Иван Петров', 'A'.repeat(40), { inn: '771234567890' })
const OLGA = certificate('Ольга Смирнова', 'B'.repeat(34) + 'BBB123', { inn: '500100732259' })
const IVAN_TOO = certificate('Иван Петров (2)', 'C'.repeat(40), { inn: '771234567890' })
const NO_INN = certificate('Без ИНН', 'D'.repeat(40))

describe('CryptoPro status line', () => {
  it.each([
    ['no answer yet', null, 'Проверяем…'],
    ['only certmgr', status({ certmgrPath: '/opt/cprocsp/bin/amd64/certmgr' }), 'Найден не полностью · CP-2'],
    ['only csptest', status({ csptestPath: '/opt/cprocsp/bin/amd64/csptest' }), 'Не найден · CP-0T'],
    ['only cryptcp', status({ cryptcpPath: '/x/cryptcp' }), 'Найден не полностью · CP-1'],
    ['nothing', status({}), 'Не найден · CP-0'],
    ['available with a version', status({ available: true, version: '5.0.13000' }), '5.0.13000'],
    ['available without a version', status({ available: true }), 'Установлен'],
  ])('%s', (_, given, line) => {
    expect(cryptoStatusLine(given)).toBe(line)
  })

  it('explains what is missing and suggests the folder for the system', () => {
    expect(cryptoMissingText(status({ cryptcpPath: '/x' }))).toMatch(/^КриптоПро установлен, но/)
    expect(cryptoMissingText(status({ csptestPath: '/x' }))).toMatch(/^КриптоПро не найден\./)
    expect(cryptoDirPlaceholder('Mozilla/5.0 (X11; Linux x86_64) AppleWebKit')).toBe('/opt/cprocsp/bin')
    expect(cryptoDirPlaceholder('Mozilla/5.0 (Windows NT 10.0; Win64; x64)')).toMatch(/Program Files/)
  })
})

describe('certificates', () => {
  const now = new Date('2026-03-01T00:00:00Z')
  it.each([
    [IVAN, 'Иван Петров ИНН 771234567890'],
    [{ ...NO_INN, validTo: '31.12.2026 10:00:00' }, 'Без ИНН без ИНН · до 31.12.2026 10:00:00'],
    [{ ...IVAN, validTo: '01.01.2026' }, 'Иван Петров ИНН 771234567890 · срок истек'],
    [
      { ...IVAN, hasPrivateKey: false, validTo: '01.01.2027' },
      'Иван Петров ИНН 771234567890 · ключ не привязан — установите из контейнера',
    ],
  ])('button text of %#', (given, text) => {
    expect(certificateButtonText(given, now)).toBe(text)
  })

  it('reports a chosen certificate that is no longer listed, by exact thumbprint', () => {
    expect(lostCertificateError(null, [])).toBeNull()
    expect(lostCertificateError(IVAN.thumbprint, [OLGA, IVAN])).toBeNull()
    expect(lostCertificateError(IVAN.thumbprint.toLowerCase(), [IVAN])).toBe(
      'Выбранный ранее сертификат больше не найден — выберите другой',
    )
  })
})

describe('mismatch warnings', () => {
  const list = [IVAN, OLGA, IVAN_TOO, NO_INN]
  const head = (token: string, chosen: string) =>
    `Токен Честного Знака получен сертификатом ${token}, а подписывать выбран ${chosen}. `
  const tail = 'Выберите тот же сертификат — или нажмите «Получить токен», чтобы выдать его на выбранный.'

  it.each([
    [
      'different people',
      IVAN,
      OLGA,
      'Это сертификаты разных людей: подпись другого человека Честный Знак не примет. ',
    ],
    [
      'the same INN',
      IVAN,
      IVAN_TOO,
      'Оба на один ИНН — скорее всего, документ пройдет, но надежнее подписывать тем, которым получен токен. ',
    ],
    [
      'an unknown INN',
      IVAN,
      NO_INN,
      'Подписывать нужно сертификатом того же человека, которым получен токен: сертификат другого человека Честный Знак не примет. ',
    ],
  ])('token and chosen of %s', (_, token, chosen, people) => {
    const names = (c: CertificateView) => `«${c.subject.slice(3, c.subject.indexOf(','))}»`
    expect(tokenMismatchText(list, token.thumbprint, chosen.thumbprint)).toBe(
      head(names(token), names(chosen)) + people + tail,
    )
  })

  it('names an unlisted certificate by its thumbprint end and ignores case', () => {
    expect(tokenMismatchText(list, 'e'.repeat(34) + 'abc999', IVAN.thumbprint)).toMatch(
      /^Токен Честного Знака получен сертификатом с отпечатком …abc999, а подписывать выбран «Иван Петров»\. Подписывать нужно/,
    )
    expect(tokenMismatchText(list, IVAN.thumbprint.toLowerCase(), IVAN.thumbprint)).toBeNull()
    expect(tokenMismatchText(list, null, IVAN.thumbprint)).toBeNull()
  })

  it('offers the account certificate when it is listed here', () => {
    const listed = accountMismatch(list, OLGA.thumbprint.toLowerCase(), IVAN.thumbprint)
    expect(listed?.offer).toBe(OLGA)
    expect(listed?.text).toBe(
      'В кабинете выбран сертификат «Ольга Смирнова», а на этом компьютере — «Иван Петров». Запросы подписи придут для сертификата из кабинета, и приложение их отклонит. Нажмите «Выбрать как в кабинете» — или «Получить токен», чтобы сервер перешел на выбранный здесь.',
    )
    const missing = accountMismatch(list, 'F'.repeat(34) + 'FF0042', IVAN.thumbprint)
    expect(missing?.offer).toBeNull()
    expect(missing?.text).toMatch(
      /^В кабинете выбран сертификат с отпечатком …FF0042, .*На этом компьютере такого сертификата нет/,
    )
    expect(accountMismatch(list, IVAN.thumbprint, IVAN.thumbprint)).toBeNull()
  })

  it('takes the token certificate from the newest token entry of the whole journal', () => {
    const at = '2026-03-01T10:00:00Z'
    expect(
      tokenCertificate([
        { at, event: 'auth', thumbprint: 'X' },
        { at, event: 'token', thumbprint: 'NEW' },
        { at, event: 'token', thumbprint: 'OLD' },
      ]),
    ).toBe('NEW')
    expect(tokenCertificate([])).toBeNull()
  })
})

describe('consent', () => {
  it.each([
    [null, null, 'none'],
    [null, 'v1:auth+withdrawal', 'none'],
    ['2026-03-01T10:00:00Z', 'v1:auth+withdrawal', 'given'],
    ['2026-03-01T10:00:00Z', 'v0:auth', 'stale'],
    ['2026-03-01T10:00:00Z', null, 'stale'],
  ])('at %s with scope %s is %s', (at, scope, state) => {
    expect(consentState(at, scope)).toBe(state)
  })

  it('names the chosen certificate, else the stored subject, else the certificate in general', () => {
    expect(consentName(IVAN, 'Старое имя')).toBe('Иван Петров')
    expect(consentName(undefined, 'Старое имя')).toBe('Старое имя')
    expect(consentName(undefined, null)).toBe('выбранным сертификатом')
  })
})

describe('withdrawal waiting and the test string', () => {
  it('takes the newest document signature or refusal among the entries', () => {
    const entries = [
      { at: '2026-03-01T10:05:00Z', event: 'auth', thumbprint: '' },
      { at: '2026-03-01T10:04:00Z', event: 'refused', thumbprint: '' },
      { at: '2026-03-01T10:03:00Z', event: 'document', thumbprint: '' },
    ]
    expect(lastDocumentSignAt(entries)).toBe(Date.parse('2026-03-01T10:04:00Z'))
    expect(lastDocumentSignAt(entries.slice(0, 1))).toBeNull()
  })

  it('makes 32 lower-case hexadecimal digits, different each time', () => {
    const a = testSignatureString()
    expect(a).toMatch(/^[0-9a-f]{32}$/)
    expect(testSignatureString()).not.toBe(a)
  })
})
