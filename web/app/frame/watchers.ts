// What starts on every connect and stops on every disconnect, in a fixed order.
import { watch, type WatchStopHandle } from 'vue'
import { useSocketStore } from '../realtime'
import { listenSupportCode, stopSupportCode } from '../support/supportCode'
import { sessionBannerText } from '../auth/identification'
import { frameServices } from './services'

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

async function flushSendQueue(): Promise<void> {
  const waiting = frameServices.sendQueueSize()
  if (waiting === 0) return
  console.log(`[app] связь есть, в очереди документов: ${waiting}`)
  const { sent, failed } = await frameServices.flushSendQueue()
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
    onChange(connected, () => frameServices.installWithdrawalListeners()),
    onChange(
      connected,
      () => frameServices.startSigningAgent(),
      () => frameServices.stopSigningAgent(),
    ),
    onChange(
      connected,
      () => void listenSupportCode().catch((e) => console.warn('[поддержка] запрос кода не отправлен:', e)),
      () => stopSupportCode(),
    ),
    onChange(
      connected,
      () => frameServices.startOzon(),
      () => frameServices.stopOzon(),
    ),
    onChange(
      connected,
      () => frameServices.startPrintJobs(),
      () => frameServices.stopPrintJobs(),
    ),
    onChange(connected, () => frameServices.syncFias()),
    onChange(
      connected,
      () => void flushSendQueue().catch((e) => console.warn('[app] очередь не отправлена:', e)),
    ),
  ]
  return () => {
    stops.forEach((stop) => stop())
    stopBannerTimer()
  }
}
