// The frame around every screen, put together: the console tap, the
// connection's watchers with the device's identification, the login's
// renewal, the clean-up of stale data, the way back to the work a restart
// cut off, the start-up and the links the program opens. The root component
// shows what it holds.
import { onBeforeUnmount, onMounted, reactive } from 'vue'
import type { Router } from 'vue-router'
import {
  currentIdentificationGeneration,
  identifyDevice,
  sessionBannerText,
  startIdentification,
  stopIdentification,
} from '../auth/identification'
import { useAuthStore } from '../auth/authStore'
import { renewLoginIfNeeded } from '../auth/renewal'
import { installConsoleTap } from '../frame/consoleTap'
import { subscribeDeepLinks } from '../frame/deepLinks'
import { useFrameStore } from '../frame/frameStore'
import { startApplication } from '../frame/startup'
import { debugTapHandler } from '../frame/tapCounter'
import { isDemoMode, useSocketStore } from '../realtime'
import { unlockSound } from '../sounds/soundEngine'
import { APP_VERSION } from '../updates/version'
import { installConnectionWatchers } from '../wiring/connectionWatchers'
import { purgeStaleData } from '../wiring/staleData'
import { returnToWorkAfterRecovery } from '../workplace/workAfterRecovery'

const RENEWAL_INTERVAL_MS = 6 * 60 * 60 * 1000

export function useAppFrame(router: Router) {
  installConsoleTap()
  const frame = useFrameStore()
  const socket = useSocketStore()
  const removeWatchers = installConnectionWatchers({
    afterConnect: () => startIdentification(),
    retry: () => void identifyDevice(currentIdentificationGeneration()),
  })
  let renewTimer: ReturnType<typeof setInterval> | null = null

  onMounted(async () => {
    const s = globalThis.screen
    console.log(
      `[app] v${APP_VERSION} target=desktop screen=${s?.width}x${s?.height} dpr=${globalThis.devicePixelRatio} viewport=${globalThis.innerWidth}x${globalThis.innerHeight}`,
    )
    globalThis.addEventListener('pointerdown', () => void unlockSound(), { once: true })
    renewTimer = setInterval(() => {
      if (socket.isConnected) void renewLoginIfNeeded()
    }, RENEWAL_INTERVAL_MS)
    try {
      purgeStaleData()
    } catch (e) {
      console.warn('[app] не удалось убрать устаревшие данные:', e)
    }
    // Installed before the start's first route, which it waits for.
    returnToWorkAfterRecovery(router)
    await startApplication(router)
    await subscribeDeepLinks(router)
  })

  onBeforeUnmount(() => {
    if (renewTimer) clearInterval(renewTimer)
    stopIdentification()
    removeWatchers()
  })

  return reactive({
    ready: () => frame.ready,
    splashStatus: () => frame.splashStatus,
    /** The warning about the sign-in at the service; the demo has none to warn about. */
    sessionBanner: () => (isDemoMode() ? null : sessionBannerText.value),
    onLogoTap: debugTapHandler(),
    pressSessionBanner() {
      sessionBannerText.value = null
      useAuthStore().reset()
      void router.replace('/quick-login')
    },
  })
}
