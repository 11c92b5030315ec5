// While the connection is up the page is the account's signing agent: it
// tells the service which certificates this computer holds, answers its
// requests to sign, and sends the signing tool's diagnosis to support.
// Every request is checked against the owner's choice and consent before
// the host is asked, and every request gets exactly one answer.
import { getComputerName } from '../auth/deviceId'
import { onPush, sendMessage, type Reply } from '../realtime'
import { publishPrinters } from '../printing/printPointRequests'
import { useSettingsStore } from '../settings/settingsStore'
import { reportedCertificate, type CryptoStatusView } from './certificates'
import {
  cryptoProSupported,
  probeCryptoPro,
  readCertificates,
  runCryptoDiagnose,
  signAuthString,
  signDetachedDocument,
} from './cryptoPro'
import { splitDiagnoseText } from './diagnoseText'
import { appendSignLog } from './signLog'
import { isConsentGranted, signAuthDataRefusal, signDocumentRefusal } from './signingRules'
import { messageOf } from '../words/messageOf'

export const DIAGNOSE_UNSUPPORTED_TEXT =
  'КриптоПро на этом устройстве не поддерживается — справку собирать нечем'
const DEVICE_NAME_MAX = 100

let subscriptions: (() => void)[] = []

function cryptoReport(status: CryptoStatusView): Record<string, unknown> {
  const { available, version, certmgrPath, cryptcpPath, csptestPath, searched } = status
  return {
    available,
    version,
    certmgrPath,
    cryptcpPath,
    csptestPath,
    ...(available ? {} : { searched }),
  }
}

/** Tells the service what the owner has allowed for the chosen certificate. */
export function publishConsent(): void {
  const crypto = useSettingsStore().crypto
  if (!crypto.thumbprint) return
  sendMessage('cryptoConsent', {
    thumbprint: crypto.thumbprint,
    inn: crypto.inn,
    subject: crypto.consentSubject,
    granted: isConsentGranted(crypto.consentAt, crypto.consentScope),
    at: crypto.consentAt ?? new Date().toISOString(),
  })
}

/** Reads the certificates afresh and reports them; a failure reports an empty list. */
let publishing: Promise<void> | null = null

/**
 * Reports this computer's certificates. A request that arrives while a report
 * is being made joins it: each one runs the signing tools, which hold the
 * window while they run, and a burst of requests would queue run after run.
 */
export function publishCertificates(): Promise<void> {
  publishing ??= publishCertificatesOnce().finally(() => (publishing = null))
  return publishing
}

async function publishCertificatesOnce(): Promise<void> {
  if (!cryptoProSupported()) return
  try {
    const status = await probeCryptoPro()
    const certificates = status.available ? await readCertificates() : []
    const deviceName = ((await getComputerName()) ?? '').trim().slice(0, DEVICE_NAME_MAX)
    const now = new Date()
    sendMessage('reportCertificates', {
      certificates: certificates.map((c) => reportedCertificate(c, now)),
      crypto: cryptoReport(status),
      deviceName,
    })
    publishConsent()
  } catch (e) {
    console.warn('[ЧЗ] не удалось прочитать сертификаты:', messageOf(e))
    sendMessage('reportCertificates', { certificates: [] })
  }
}

/** The consent time the rules may see: only a consent of the current scope counts. */
function grantedConsentAt(): string | null {
  const { consentAt, consentScope } = useSettingsStore().crypto
  return isConsentGranted(consentAt, consentScope) ? consentAt : null
}

function textOf(value: unknown): string {
  return typeof value === 'string' ? value : ''
}

function answer(requestId: unknown, outcome: { signature: string } | { error: string }): void {
  sendMessage('signResult', { requestId, ...outcome })
}

export async function answerSignAuthData(request: Reply): Promise<void> {
  const thumbprint = textOf(request.thumbprint)
  const refusal = signAuthDataRefusal(request, useSettingsStore().crypto.thumbprint, grantedConsentAt())
  if (refusal) {
    console.warn('[ЧЗ] отказ в подписи:', refusal)
    appendSignLog('refused', thumbprint, refusal)
    return answer(request.requestId, { error: refusal })
  }
  try {
    const signature = await signAuthString(textOf(request.data), thumbprint)
    appendSignLog('auth', thumbprint)
    answer(request.requestId, { signature })
  } catch (e) {
    const text = messageOf(e)
    console.warn('[ЧЗ] подпись не удалась:', text)
    appendSignLog('refused', thumbprint, text)
    answer(request.requestId, { error: text })
  }
}

export async function answerSignDocument(request: Reply): Promise<void> {
  const thumbprint = textOf(request.thumbprint)
  const documentType = textOf(request.documentType)
  const refusal = signDocumentRefusal(request, useSettingsStore().crypto.thumbprint, grantedConsentAt())
  if (refusal) {
    console.warn('[ЧЗ] отказ в подписи документа:', refusal)
    appendSignLog('refused', thumbprint, `${documentType}: ${refusal}`)
    return answer(request.requestId, { error: refusal })
  }
  try {
    const signature = await signDetachedDocument(textOf(request.documentBase64), documentType, thumbprint)
    appendSignLog('document', thumbprint, documentType)
    answer(request.requestId, { signature })
  } catch (e) {
    const text = messageOf(e)
    console.warn('[ЧЗ] документ не подписан:', text)
    appendSignLog('refused', thumbprint, `${documentType}: ${text}`)
    answer(request.requestId, { error: text })
  }
}

export async function answerDiagnose(request: Reply): Promise<void> {
  const requestId = request.requestId ?? ''
  const fail = (error: string) =>
    sendMessage('supportDiagnose.chunk', { requestId, seq: 0, total: 1, text: '', error })
  if (!cryptoProSupported()) return fail(DIAGNOSE_UNSUPPORTED_TEXT)
  try {
    const pieces = splitDiagnoseText(await runCryptoDiagnose())
    console.log(`[поддержка] отправляем справку: ${pieces.length} пакетов`)
    pieces.forEach((text, seq) =>
      sendMessage('supportDiagnose.chunk', { requestId, seq, total: pieces.length, text }),
    )
  } catch (e) {
    const text = messageOf(e)
    console.warn('[поддержка] справка не собрана:', text)
    fail(text)
  }
}

/** Runs on every connection: listens for the service's requests and reports this computer. */
export function startCryptoAgent(): void {
  stopCryptoAgent()
  subscriptions = [
    onPush('signAuthData.push', (p) => void answerSignAuthData(p ?? {})),
    onPush('signDocument.push', (p) => void answerSignDocument(p ?? {})),
    onPush('requestCertificates.push', () => void publishCertificates()),
    // Both names of the diagnosis request reach this one handler.
    onPush('supportDiagnose.push', (p) => void answerDiagnose(p ?? {})),
  ]
  void publishCertificates()
  void publishPrinters()
}

export function stopCryptoAgent(): void {
  subscriptions.forEach((remove) => remove())
  subscriptions = []
}
