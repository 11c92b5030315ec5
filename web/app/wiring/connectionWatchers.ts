// What starts on every connect and stops on every disconnect, in a fixed order.
import { watch, type WatchStopHandle } from 'vue'
import { useSocketStore } from '../realtime'
import { listenSupportCode, stopSupportCode } from '../support/supportCode'
import { sessionBannerText } from '../auth/identification'
import { syncFias } from '../marking/fias'
import { startCryptoAgent, stopCryptoAgent } from '../marking/signingAgent'
import { listenWithdraw } from '../marking/withdrawAsk'
import { useOzonStore } from '../ozon/ozonStore'
import { startPrintJobs, stopPrintJobs } from '../printing/printJobService'
import { flushSendQueue } from '../queue/flush'
import { queueCount } from '../queue/sendQueue'

export const BANNER_RETRY_MS = 30_000

export interface Identification {
  /** A new run after a connect (new generation, refusals counted from zero). */
  afterConnect(): void
  /** Another run of the same generation while the session banner is shown. */
  retry(): void
}

function onChange(source: () => boolean, connected: () => void, disconnected?: () => void): WatchStopHandle {
  return watch(source, (up) => (up ? connected() : disconnected?.()))
}

async function flushQueueOnConnect(): Promise<void> {
  const waiting = queueCount()
  if (waiting === 0) return
  console.log(`[app] связь есть, в очереди документов: ${waiting}`)
  const { sent, failed } = await flushSendQueue()
  if (sent > 0) console.log(`[app] отправлено из очереди: ${sent}, осталось с ошибкой: ${failed}`)
}

/** Registers the watchers; returns a function that removes them and stops their timer. */
export function installConnectionWatchers(identification: Identification): () => void {
  const socket = useSocketStore()
  const connected = () => socket.isConnected
  let bannerTimer: ReturnType<typeof setInterval> | null = null
  const stopBannerTimer = () => {
    if (bannerTimer) clearInterval(bannerTimer)
    bannerTimer = null
  }
  const stops: WatchStopHandle[] = [
    onChange(connected, () => identification.afterConnect()),
    watch(sessionBannerText, (text) => {
      if (!text) return stopBannerTimer()
      if (bannerTimer) return
      bannerTimer = setInterval(() => {
        if (socket.isConnected) identification.retry()
      }, BANNER_RETRY_MS)
    }),
    onChange(connected, () => listenWithdraw()),
    onChange(
      connected,
      () => startCryptoAgent(),
      () => stopCryptoAgent(),
    ),
    onChange(
      connected,
      () => void listenSupportCode().catch((e) => console.warn('[поддержка] запрос кода не отправлен:', e)),
      () => stopSupportCode(),
    ),
    onChange(
      connected,
      () => useOzonStore().listen(),
      () => useOzonStore().stop(),
    ),
    onChange(
      connected,
      () => startPrintJobs(),
      () => stopPrintJobs(),
    ),
    onChange(connected, () => syncFias()),
    onChange(
      connected,
      () => void flushQueueOnConnect().catch((e) => console.warn('[app] очередь не отправлена:', e)),
    ),
  ]
  return () => {
    stops.forEach((stop) => stop())
    stopBannerTimer()
  }
}
