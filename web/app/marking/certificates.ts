// The page's view of the host's CryptoPro records and the functions the
// settings section and the signing agent share about them.

export interface CryptoStatusView {
  available: boolean
  version: string | null
  certmgrPath: string | null
  cryptcpPath: string | null
  csptestPath: string | null
  searched: string[]
}

/** A certificate as the host lists it. */
export interface CertificateView {
  thumbprint: string
  subject: string
  issuer: string
  inn: string | null
  innLe: string | null
  innPersonal: string | null
  validFrom: string | null
  validTo: string | null
  hasPrivateKey: boolean
}

/** What the service is told about one certificate. */
export type ReportedCertificate = Omit<CertificateView, 'innLe' | 'innPersonal'> & {
  innLe?: string
  innPersonal?: string
  isValid: boolean
}

export const unavailableCryptoStatus = (): CryptoStatusView => ({
  available: false,
  version: null,
  certmgrPath: null,
  cryptcpPath: null,
  csptestPath: null,
  searched: [],
})

const VALID_TO = /^(\d{2})[./](\d{2})[./](\d{4})(?:\s+(\d{2}):(\d{2}):(\d{2}))?/

/** The end of validity is read as UTC; a form that cannot be read counts as valid. */
export function certificateValidNow(
  certificate: Pick<CertificateView, 'validTo'>,
  now = new Date(),
): boolean {
  const { validTo } = certificate
  if (!validTo) return true
  const m = VALID_TO.exec(validTo)
  if (!m) return true
  const [day, month, year, hours, minutes, seconds] = m.slice(1).map((part) => Number(part ?? 0))
  const end = Date.UTC(year!, month! - 1, day!, hours!, minutes!, seconds!)
  if (Number.isNaN(end)) return true
  return end > now.getTime()
}

/** Splits a distinguished name at the commas that stand outside double quotes. */
function splitDistinguishedName(subject: string): string[] {
  const parts: string[] = []
  let quoted = false
  let start = 0
  for (let i = 0; i < subject.length; i++) {
    const c = subject[i]
    if (c === '"') quoted = !quoted
    else if (c === ',' && !quoted) {
      parts.push(subject.slice(start, i))
      start = i + 1
    }
  }
  parts.push(subject.slice(start))
  return parts
}

function commonName(subject: string): string {
  for (const part of splitDistinguishedName(subject)) {
    const eq = part.indexOf('=')
    if (eq < 0 || part.slice(0, eq).trim().toUpperCase() !== 'CN') continue
    const value = part.slice(eq + 1).trim()
    if (value.length >= 2 && value.startsWith('"') && value.endsWith('"')) {
      return value.slice(1, -1).replaceAll('""', '"')
    }
    return value
  }
  return ''
}

export function certificateDisplayName(certificate: Pick<CertificateView, 'subject' | 'thumbprint'>): string {
  return commonName(certificate.subject) || certificate.subject || certificate.thumbprint
}

/** A short code support reads off the screen: which tools were found. */
export function cryptoStatusCode(status: CryptoStatusView): string | null {
  if (status.available) return null
  const base = status.certmgrPath ? 'CP-2' : status.cryptcpPath ? 'CP-1' : 'CP-0'
  return status.csptestPath ? `${base}T` : base
}

export function certificatesSummary(certificates: readonly CertificateView[]): string {
  if (certificates.length === 0) return 'сертификатов нет'
  const named = certificates.filter((c) => c.subject.trim() !== '').length
  const parts = [
    `${certificates.length} шт.`,
    `с именем ${named}`,
    `с ИНН ${certificates.filter((c) => Boolean(c.inn)).length}`,
    `с закрытым ключом ${certificates.filter((c) => c.hasPrivateKey).length}`,
  ]
  if (named === 0) parts.push('имена не прочитались — похоже на кодировку вывода')
  return parts.join(', ')
}

export function reportedCertificate(certificate: CertificateView, now = new Date()): ReportedCertificate {
  const { thumbprint, subject, issuer, inn, innLe, innPersonal, validFrom, validTo, hasPrivateKey } =
    certificate
  return {
    thumbprint,
    subject,
    issuer,
    inn,
    ...(innLe ? { innLe } : {}),
    ...(innPersonal ? { innPersonal } : {}),
    validFrom,
    validTo,
    hasPrivateKey,
    isValid: certificateValidNow(certificate, now),
  }
}
