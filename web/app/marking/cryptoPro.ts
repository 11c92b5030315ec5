// The page's side of the host's six signing commands. Outside the
// application host there is nothing to sign with, and the texts say so.
import { insideShell, invoke } from '../shell/invoke'
import {
  certificatesSummary,
  unavailableCryptoStatus,
  type CertificateView,
  type CryptoStatusView,
} from './certificates'
import { NOT_AUTH_STRING_TEXT, isAuthDataString } from './signingRules'

export const BROWSER_SIGNING_TEXT =
  'Подпись работает только в установленном приложении, в браузере недоступна'

export function cryptoProSupported(): boolean {
  return insideShell()
}

function requireHost(): void {
  if (!cryptoProSupported()) throw new Error(BROWSER_SIGNING_TEXT)
}

/** The host's text becomes the error's message unchanged. */
async function call<T>(name: string, args: Record<string, unknown> = {}): Promise<T> {
  try {
    return await invoke<T>(name, args)
  } catch (e) {
    throw e instanceof Error ? e : new Error(String(e))
  }
}

function logStatus(status: CryptoStatusView): CryptoStatusView {
  const paths = `certmgr=${status.certmgrPath ?? '—'} cryptcp=${status.cryptcpPath ?? '—'} csptest=${status.csptestPath ?? '—'}`
  if (status.available) {
    console.log(`[КриптоПро] найден, версия ${status.version ?? 'неизвестна'}`, paths)
  } else {
    console.log('[КриптоПро] не найден', paths)
    console.log('[КриптоПро] искали в:', status.searched.join(', '))
  }
  return status
}

export async function probeCryptoPro(): Promise<CryptoStatusView> {
  if (!cryptoProSupported()) {
    console.log('[КриптоПро] недоступен: не десктопная сборка')
    return unavailableCryptoStatus()
  }
  return logStatus(await call<CryptoStatusView>('crypto_available'))
}

export async function setCryptoProDir(path: string | null): Promise<CryptoStatusView> {
  requireHost()
  return logStatus(await call<CryptoStatusView>('set_crypto_dir', path ? { path } : {}))
}

export async function runCryptoDiagnose(): Promise<string> {
  requireHost()
  return call<string>('crypto_diagnose')
}

export async function readCertificates(): Promise<CertificateView[]> {
  requireHost()
  const certificates = await call<CertificateView[]>('list_certificates')
  console.log('[КриптоПро] хранилище:', certificatesSummary(certificates))
  return certificates
}

/** What a signing log line may show of a certificate. */
const shortPrint = (thumbprint: string) => thumbprint.slice(0, 8)

export async function signAuthString(data: string, thumbprint: string): Promise<string> {
  requireHost()
  if (!isAuthDataString(data)) throw new Error(NOT_AUTH_STRING_TEXT)
  console.log(
    `[КриптоПро] подпись строки авторизации: ${data.length} символов, сертификат ${shortPrint(thumbprint)}…`,
  )
  return call<string>('sign_auth_data', { data, thumbprint })
}

export async function signDetachedDocument(
  documentBase64: string,
  documentType: string,
  thumbprint: string,
): Promise<string> {
  requireHost()
  console.log(
    `[КриптоПро] подпись документа ${documentType}: ${documentBase64.length} символов base64, сертификат ${shortPrint(thumbprint)}…`,
  )
  return call<string>('sign_document', { documentBase64, documentType, thumbprint })
}
