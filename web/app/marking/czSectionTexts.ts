// What the product-marking settings section says about CryptoPro, the
// certificates, the consent and the mismatches between the certificate
// chosen here, the one the token was got with and the one the account uses.
import {
  certificateDisplayName,
  certificateValidNow,
  cryptoStatusCode,
  type CertificateView,
  type CryptoStatusView,
} from './certificates'
import type { SignLogEntry } from './signLog'
import { requiredConsentScope } from './signingRules'

export const LOST_CERTIFICATE_TEXT = 'Выбранный ранее сертификат больше не найден — выберите другой'

const partlyFound = (status: CryptoStatusView) => Boolean(status.certmgrPath || status.cryptcpPath)

/** The line after "КриптоПро"; null status: no answer yet. */
export function cryptoStatusLine(status: CryptoStatusView | null): string {
  if (!status) return 'Проверяем…'
  if (status.available) return status.version || 'Установлен'
  const code = cryptoStatusCode(status)
  return (partlyFound(status) ? 'Найден не полностью' : 'Не найден') + (code ? ` · ${code}` : '')
}

/** The explanation under the status line while CryptoPro is not available. */
export function cryptoMissingText(status: CryptoStatusView | null): string {
  return status && partlyFound(status)
    ? 'КриптоПро установлен, но приложение нашло не все, что ему нужно. Укажите каталог, в который установлен КриптоПро.'
    : 'КриптоПро не найден. Если он установлен — укажите каталог установки.'
}

export function cryptoDirPlaceholder(userAgent: string): string {
  return /windows/i.test(userAgent) ? 'C:\\Program Files\\Crypto Pro\\CSP' : '/opt/cprocsp/bin'
}

/** The error after a refresh: a chosen certificate must still be listed. */
export function lostCertificateError(
  chosen: string | null,
  certificates: readonly CertificateView[],
): string | null {
  if (!chosen) return null
  return certificates.some((c) => c.thumbprint === chosen) ? null : LOST_CERTIFICATE_TEXT
}

export function certificateButtonText(certificate: CertificateView, now = new Date()): string {
  const inn = certificate.inn ? `ИНН ${certificate.inn}` : 'без ИНН'
  let tail = ''
  if (!certificateValidNow(certificate, now)) tail = ' · срок истек'
  else if (!certificate.hasPrivateKey) tail = ' · ключ не привязан — установите из контейнера'
  else if (certificate.validTo) tail = ` · до ${certificate.validTo}`
  return `${certificateDisplayName(certificate)} ${inn}${tail}`
}

const sameThumbprint = (a: string, b: string) => a.toLowerCase() === b.toLowerCase()

function listed(certificates: readonly CertificateView[], thumbprint: string): CertificateView | undefined {
  return certificates.find((c) => sameThumbprint(c.thumbprint, thumbprint))
}

/** «display name», or "с отпечатком …" and the thumbprint's end when the certificate is not listed. */
export function certificateMention(certificates: readonly CertificateView[], thumbprint: string): string {
  const found = listed(certificates, thumbprint)
  return found ? `«${certificateDisplayName(found)}»` : `с отпечатком …${thumbprint.slice(-6)}`
}

/** The thumbprint of the newest token entry of the whole sign log. */
export function tokenCertificate(log: readonly SignLogEntry[]): string | null {
  return log.find((e) => e.event === 'token' && e.thumbprint)?.thumbprint ?? null
}

export function tokenMismatchText(
  certificates: readonly CertificateView[],
  tokenThumbprint: string | null,
  chosen: string | null,
): string | null {
  if (!tokenThumbprint || !chosen || sameThumbprint(tokenThumbprint, chosen)) return null
  const innOfToken = listed(certificates, tokenThumbprint)?.inn
  const innOfChosen = listed(certificates, chosen)?.inn
  let people: string
  if (innOfToken && innOfChosen && innOfToken !== innOfChosen)
    people = 'Это сертификаты разных людей: подпись другого человека Честный Знак не примет. '
  else if (innOfToken && innOfChosen)
    people =
      'Оба на один ИНН — скорее всего, документ пройдет, но надежнее подписывать тем, которым получен токен. '
  else
    people =
      'Подписывать нужно сертификатом того же человека, которым получен токен: сертификат другого человека Честный Знак не примет. '
  return (
    `Токен Честного Знака получен сертификатом ${certificateMention(certificates, tokenThumbprint)}, а подписывать выбран ${certificateMention(certificates, chosen)}. ` +
    people +
    'Выберите тот же сертификат — или нажмите «Получить токен», чтобы выдать его на выбранный.'
  )
}

export interface AccountMismatch {
  text: string
  /** The listed certificate the account uses, offered as "Выбрать как в кабинете". */
  offer: CertificateView | null
}

export function accountMismatch(
  certificates: readonly CertificateView[],
  accountThumbprint: string | null,
  chosen: string | null,
): AccountMismatch | null {
  if (!accountThumbprint || !chosen || sameThumbprint(accountThumbprint, chosen)) return null
  const head = `В кабинете выбран сертификат ${certificateMention(certificates, accountThumbprint)}, а на этом компьютере — ${certificateMention(certificates, chosen)}. Запросы подписи придут для сертификата из кабинета, и приложение их отклонит. `
  const offer = listed(certificates, accountThumbprint) ?? null
  return offer
    ? {
        text:
          head +
          'Нажмите «Выбрать как в кабинете» — или «Получить токен», чтобы сервер перешел на выбранный здесь.',
        offer,
      }
    : {
        text:
          head +
          'На этом компьютере такого сертификата нет: выберите в кабинете тот, что здесь, или нажмите «Получить токен» — сервер перейдет на выбранный здесь.',
        offer: null,
      }
}

export type ConsentState = 'given' | 'stale' | 'none'

export function consentState(consentAt: string | null, consentScope: string | null): ConsentState {
  if (!consentAt) return 'none'
  return consentScope === requiredConsentScope ? 'given' : 'stale'
}

/** The name the consent dialog shows and records. */
export function consentName(chosen: CertificateView | undefined, consentSubject: string | null): string {
  return (chosen ? certificateDisplayName(chosen) : '') || consentSubject || 'выбранным сертификатом'
}

/** The newest signing of a document or refusal among the entries, in ms; null when none. */
export function lastDocumentSignAt(entries: readonly SignLogEntry[]): number | null {
  const entry = entries.find((e) => e.event === 'document' || e.event === 'refused')
  if (!entry) return null
  const at = Date.parse(entry.at)
  return Number.isNaN(at) ? null : at
}

/** A test string for the test signature: 32 lower-case hexadecimal digits. */
export function testSignatureString(): string {
  const bytes = crypto.getRandomValues(new Uint8Array(16))
  return Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('')
}
