// The state of the product-marking settings section: CryptoPro and the
// certificates, the folder, the test signature, the signing tool's help,
// the consent, the last sign-log entries and the withdrawal lines. Every
// change of the crypto settings is saved at once.
import { computed, reactive, ref, shallowRef } from 'vue'
import { featuresState, getFeatures, loadCapabilities } from '../../auth/capabilities'
import { isDemoMode } from '../../realtime'
import { saveWorkSettings } from '../../settings/persistence'
import { useSettingsStore } from '../../settings/settingsStore'
import {
  certificateDisplayName,
  type CertificateView,
  type CryptoStatusView,
} from '../../marking/certificates'
import {
  probeCryptoPro,
  readCertificates,
  runCryptoDiagnose,
  setCryptoProDir,
  signAuthString,
} from '../../marking/cryptoPro'
import { useCzPanel } from './czPanel'
import {
  accountMismatch,
  consentName,
  consentState,
  lastDocumentSignAt,
  lostCertificateError,
  testSignatureString,
  tokenCertificate,
  tokenMismatchText,
} from '../../marking/czSectionTexts'
import { appendSignLog, readSignLog, type SignLogEntry } from '../../marking/signLog'
import { publishConsent } from '../../marking/signingAgent'
import { isConsentGranted, requiredConsentScope } from '../../marking/signingRules'
import { lastWithdrawNotice, lastWithdrawOutcome } from '../../marking/withdrawRecords'
import {
  withdrawNoticeText,
  withdrawOutcomeNotice,
  withdrawSettingStatus,
  withdrawWaitText,
  type LevelledText,
} from '../../marking/withdrawalRules'
import { screenAction } from '../shared/screenAction'
import { messageOf } from '../../words/messageOf'

const DEMO_NO_MARKING_SETTINGS =
  'В демо-режиме вывод кодов из оборота не настраивается: его настройки присылает сервер, а демо с сервером не связано.'

const LAST_ENTRIES = 5

export function useCzSectionScreen(now: () => number = Date.now) {
  const settings = useSettingsStore()
  const status = ref<CryptoStatusView | null>(null)
  const certificates = ref<CertificateView[]>([])
  // Each check of CryptoPro is an action of its own: one asked for a new
  // folder while the check on opening still runs must run too, and the
  // screen tells the newest.
  const refresh = shallowRef(screenAction(messageOf))
  const error = ref<string | null>(null)
  const dirInput = ref(settings.crypto.dir ?? '')
  const testSignature = screenAction(messageOf)
  const diagnose = ref<string | null>(null)
  const diagnoseError = ref<string | null>(null)
  const lastEntries = ref<SignLogEntry[]>([])
  const tokenThumbprint = ref<string | null>(null)
  const consentOpen = ref(false)
  const withdrawTick = ref(0)

  const panel = useCzPanel({
    cryptoAvailable: () => status.value?.available === true,
    signLogChanged: rereadEntries,
    now,
  })

  const chosen = computed(() => certificates.value.find((c) => c.thumbprint === settings.crypto.thumbprint))
  const consent = computed(() => consentState(settings.crypto.consentAt, settings.crypto.consentScope))
  const consentShownName = computed(() => consentName(chosen.value, settings.crypto.consentSubject))
  const tokenWarning = computed(() =>
    tokenMismatchText(certificates.value, tokenThumbprint.value, settings.crypto.thumbprint),
  )
  const accountWarning = computed(() =>
    accountMismatch(certificates.value, panel.tokenStatus?.thumbprint ?? null, settings.crypto.thumbprint),
  )

  const withdrawLines = computed<LevelledText[]>(() => {
    void withdrawTick.value
    const outcome = lastWithdrawOutcome()
    const notice = lastWithdrawNotice()
    if (isDemoMode()) return [{ level: 'warning', text: DEMO_NO_MARKING_SETTINGS }]
    const lines: LevelledText[] = [withdrawSettingStatus(getFeatures(), featuresState())]
    const outcomeLine = withdrawOutcomeNotice(outcome)
    if (outcomeLine) lines.push(outcomeLine)
    if (notice) lines.push(withdrawNoticeText(notice, notice.number))
    else {
      const wait = withdrawWaitText({
        queuedAt: outcome?.queued === true ? outcome.at : null,
        lastDocumentSignAt: lastDocumentSignAt(lastEntries.value),
        now: now(),
      })
      if (wait) lines.push({ level: 'warning', text: wait })
    }
    return lines
  })

  function rereadEntries(): void {
    lastEntries.value = readSignLog(LAST_ENTRIES)
    tokenThumbprint.value = tokenCertificate(readSignLog())
  }

  async function save(): Promise<void> {
    try {
      await saveWorkSettings()
    } catch (e) {
      error.value = messageOf(e)
    }
  }

  async function refreshCryptoPro(): Promise<void> {
    // The host forgets the folder when it restarts.
    if (settings.crypto.dir) await setCryptoProDir(settings.crypto.dir).catch(() => undefined)
    const check = screenAction(messageOf)
    refresh.value = check
    error.value = null
    await check.run(async () => {
      status.value = await probeCryptoPro()
      certificates.value = status.value.available ? await readCertificates() : []
      error.value = lostCertificateError(settings.crypto.thumbprint, certificates.value)
    })
  }

  async function changeDir(): Promise<void> {
    const dir = dirInput.value.trim()
    dirInput.value = dir
    settings.crypto.dir = dir === '' ? null : dir
    await save()
    try {
      const answer = await setCryptoProDir(settings.crypto.dir)
      status.value = answer
      if (answer.available) await refreshCryptoPro()
    } catch (e) {
      error.value = messageOf(e)
    }
  }

  async function withdrawConsent(): Promise<void> {
    const crypto = settings.crypto
    appendSignLog('revoke', crypto.thumbprint ?? '', crypto.consentSubject ?? undefined)
    crypto.consentAt = null
    crypto.consentScope = null
    publishConsent()
    rereadEntries()
    await save()
  }

  async function chooseCertificate(certificate: CertificateView): Promise<void> {
    const crypto = settings.crypto
    const other = crypto.thumbprint !== null && crypto.thumbprint !== certificate.thumbprint
    // A consent belongs to the certificate it was given for.
    if (other && crypto.consentAt) await withdrawConsent()
    crypto.thumbprint = certificate.thumbprint
    if (certificate.inn) crypto.inn = certificate.inn
    crypto.consentSubject = certificateDisplayName(certificate)
    error.value = null
    refresh.value.error = ''
    testSignature.error = ''
    testSignature.done = ''
    await save()
  }

  async function runTestSignature(): Promise<void> {
    const thumbprint = settings.crypto.thumbprint
    if (!thumbprint) return
    await testSignature.run(async () => {
      const signature = await signAuthString(testSignatureString(), thumbprint)
      if (!isConsentGranted(settings.crypto.consentAt, settings.crypto.consentScope)) consentOpen.value = true
      return `Подпись получена, ${signature.length} символов base64`
    })
  }

  /** Only a confirmed dialog records the consent, with the name it showed. */
  async function giveConsent(): Promise<void> {
    const crypto = settings.crypto
    const name = consentShownName.value
    crypto.consentAt = new Date(now()).toISOString()
    crypto.consentSubject = chosen.value || crypto.consentSubject ? name : null
    crypto.consentScope = requiredConsentScope
    consentOpen.value = false
    appendSignLog('consent', crypto.thumbprint ?? '', name)
    rereadEntries()
    publishConsent()
    await save()
    if (panel.readiness.ready) await panel.getToken()
  }

  async function toggleDiagnose(): Promise<void> {
    if (diagnose.value !== null) {
      diagnose.value = null
      return
    }
    diagnoseError.value = null
    try {
      diagnose.value = await runCryptoDiagnose()
    } catch (e) {
      diagnoseError.value = messageOf(e)
    }
  }

  /** Rereads the journal and the withdrawal lines, and asks for the features anew. */
  async function recheckWithdrawal(): Promise<void> {
    rereadEntries()
    withdrawTick.value += 1
    try {
      await loadCapabilities()
    } catch (e) {
      console.warn('[возможности] не удалось получить:', e)
    }
    withdrawTick.value += 1
  }

  /** On opening the settings screen. */
  function open(): void {
    rereadEntries()
    void refreshCryptoPro()
    void panel.refreshTokenStatus()
  }

  return reactive({
    settings,
    panel,
    status,
    certificates,
    refresh,
    error,
    dirInput,
    testSignature,
    diagnose,
    diagnoseError,
    lastEntries,
    consentOpen,
    chosen,
    consent,
    consentShownName,
    tokenWarning,
    accountWarning,
    withdrawLines,
    open,
    refreshCryptoPro,
    changeDir,
    chooseCertificate,
    runTestSignature,
    giveConsent,
    withdrawConsent,
    toggleDiagnose,
    recheckWithdrawal,
  })
}

export type CzSectionScreen = ReturnType<typeof useCzSectionScreen>
