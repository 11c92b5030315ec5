// The state behind the token and stand rows of the marking settings: the
// last token status, the token and stand results, and the hidden stand
// row's tap counter. The section makes one and hands it to both rows.
import { computed, reactive, ref, watch } from 'vue'
import { useSocketStore } from '../../realtime'
import { useSettingsStore } from '../../settings/settingsStore'
import { czReadiness } from '../../marking/czReadiness'
import { currentStand, switchStand, type Stand, type StandSwitchResult } from '../../marking/czStand'
import { czStandRevealed, learnCzStand, tapCzTitle } from '../../marking/czTitleTaps'
import { fetchTokenStatus, requestToken, type TokenStatus } from '../../marking/czToken'
import { isConsentGranted } from '../../marking/signingRules'
import { screenAction } from '../shared/screenAction'

export interface CzPanelHooks {
  /** Whether CryptoPro was found on this computer at the section's last check. */
  cryptoAvailable: () => boolean
  /** Runs after a sign-log entry may have been written, so the section can reread its last entries. */
  signLogChanged?: () => void
  now?: () => number
}

export function useCzPanel(hooks: CzPanelHooks) {
  const settings = useSettingsStore()
  const socket = useSocketStore()
  const now = hooks.now ?? Date.now
  const tokenStatus = ref<TokenStatus | null>(null)
  const tokenResult = ref<string | null>(null)
  // Their answers stay on their own lines until the next answer replaces
  // them; a request that failed on its way goes to the log.
  const unanswered = (e: unknown) => {
    console.warn('[ЧЗ] запрос не выполнен:', e)
    return ''
  }
  const gettingToken = screenAction(unanswered)
  const standRevealed = czStandRevealed
  const standResult = ref<StandSwitchResult | null>(null)
  const switching = screenAction(unanswered)

  const readiness = computed(() =>
    czReadiness({
      online: socket.isConnected,
      cryptoAvailable: hooks.cryptoAvailable(),
      thumbprint: settings.crypto.thumbprint,
      consentGranted: isConsentGranted(settings.crypto.consentAt, settings.crypto.consentScope),
    }),
  )
  const stand = computed<Stand>(() => currentStand(tokenStatus.value?.stand))
  // A status the service did not give (offline, no answer) says nothing about the stand.
  watch(tokenStatus, (status) => {
    if (status && status.error === null) learnCzStand(stand.value === 'sandbox')
  })

  async function refreshTokenStatus(): Promise<void> {
    tokenStatus.value = await fetchTokenStatus(socket.isConnected)
  }

  async function getToken(): Promise<void> {
    const thumbprint = settings.crypto.thumbprint
    if (!readiness.value.ready || !thumbprint) return
    const asked = await gettingToken.run(async () => {
      tokenResult.value = await requestToken(thumbprint, settings.crypto.inn)
    })
    if (!asked) return
    hooks.signLogChanged?.()
    await refreshTokenStatus()
  }

  /** A tap on the section's title; the tenth in a row reveals the stand row until the screen closes. */
  function tapTitle(): void {
    tapCzTitle(now())
  }

  async function chooseStand(next: Stand): Promise<void> {
    if (next === stand.value) return
    const switched = await switching.run(async () => {
      standResult.value = await switchStand(next, settings.crypto.thumbprint)
    })
    if (!switched) return
    hooks.signLogChanged?.()
    await refreshTokenStatus()
  }

  return reactive({
    thumbprint: computed(() => settings.crypto.thumbprint),
    tokenStatus,
    tokenResult,
    gettingToken,
    readiness,
    stand,
    standRevealed,
    standResult,
    switching,
    refreshTokenStatus,
    getToken,
    tapTitle,
    chooseStand,
  })
}

export type CzPanel = ReturnType<typeof useCzPanel>
