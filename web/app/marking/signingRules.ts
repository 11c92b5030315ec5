// What the page lets the service have signed: only the certificate chosen in
// the settings, only with its owner's consent of the current scope, and only
// data of the expected form. Checked before the host is ever asked.

/** What the owner allows: authorisation strings and withdrawal documents. */
export const requiredConsentScope = 'v1:auth+withdrawal'

export const NOT_AUTH_STRING_TEXT = 'На подпись принимается только строка авторизации Честного Знака'
export const BAD_THUMBPRINT_TEXT = 'Неверный отпечаток сертификата'
export const NO_CERTIFICATE_TEXT = 'Сертификат для Честного Знака не выбран в настройках приложения'
export const OTHER_CERTIFICATE_TEXT = 'Запрошен сертификат, не выбранный в настройках приложения'
export const NO_CONSENT_TEXT =
  'Владелец сертификата не разрешил подписывать — разрешение отозвано или не выдано'
export const EMPTY_DOCUMENT_TEXT = 'Пустой документ — подписывать нечего'

/** A consent counts only under the scope the application asks for today. */
export function isConsentGranted(
  consentAt: string | null | undefined,
  consentScope: string | null | undefined,
): boolean {
  return Boolean(consentAt) && consentScope === requiredConsentScope
}

export function isAuthDataString(data: unknown): data is string {
  return typeof data === 'string' && /^[A-Za-z0-9_-]{16,256}$/.test(data)
}

export function isThumbprint(value: unknown): value is string {
  return typeof value === 'string' && /^[0-9a-fA-F]{40}$/.test(value)
}

export interface SignAuthDataRequest {
  requestId?: unknown
  data?: unknown
  thumbprint?: unknown
}

export interface SignDocumentRequest {
  requestId?: unknown
  documentBase64?: unknown
  documentType?: unknown
  thumbprint?: unknown
}

/** The rules after the first one, shared by both kinds of request. */
function certificateRefusal(
  thumbprint: unknown,
  chosen: string | null | undefined,
  consentAt: string | null | undefined,
): string | null {
  if (!isThumbprint(thumbprint)) return BAD_THUMBPRINT_TEXT
  if (!chosen) return NO_CERTIFICATE_TEXT
  if (thumbprint.toLowerCase() !== chosen.toLowerCase()) return OTHER_CERTIFICATE_TEXT
  if (!consentAt) return NO_CONSENT_TEXT
  return null
}

/** The first rule that refuses an authorisation string, or null. */
export function signAuthDataRefusal(
  request: SignAuthDataRequest,
  chosen: string | null | undefined,
  consentAt: string | null | undefined,
): string | null {
  if (!isAuthDataString(request.data)) return NOT_AUTH_STRING_TEXT
  return certificateRefusal(request.thumbprint, chosen, consentAt)
}

/** The first rule that refuses a document, or null. */
export function signDocumentRefusal(
  request: SignDocumentRequest,
  chosen: string | null | undefined,
  consentAt: string | null | undefined,
): string | null {
  if (typeof request.documentBase64 !== 'string' || request.documentBase64 === '') return EMPTY_DOCUMENT_TEXT
  return certificateRefusal(request.thumbprint, chosen, consentAt)
}
