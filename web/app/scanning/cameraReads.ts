// What happens to the codes the camera reads: the lock that keeps one code
// from being taken again while it is still in front of the lens, capture
// mode, and the status line with its timers.
import { ref } from 'vue'
import {
  CAPTURE_MISSED,
  CAPTURE_WINDOW_MS,
  FAILURE_STATUS_MS,
  SCAN_LOCK_MS,
  resultText,
  shownCode,
} from './cameraRules'

export interface CameraStatus {
  ok: boolean
  text: string
}

export interface CameraReadOptions {
  /** True when codes are taken only after pressing "Сканировать". */
  captureMode: () => boolean
  /** True when the screen shows each code's result itself. */
  manualFeedback: () => boolean
  onCode: (code: string) => void
}

export function useCameraReads(options: CameraReadOptions) {
  const status = ref<CameraStatus | null>(null)
  const capturing = ref(false)
  let locked = false
  let lockTimer: ReturnType<typeof setTimeout> | undefined
  let captureTimer: ReturnType<typeof setTimeout> | undefined
  let statusTimer: ReturnType<typeof setTimeout> | undefined

  function show(ok: boolean, text: string) {
    clearTimeout(statusTimer)
    status.value = { ok, text }
    if (!ok) statusTimer = setTimeout(() => (status.value = null), FAILURE_STATUS_MS)
  }

  function clearLock() {
    clearTimeout(lockTimer)
    locked = false
  }

  function read(code: string | null) {
    if (locked || !code) return
    if (options.captureMode()) {
      if (!capturing.value) return
      clearTimeout(captureTimer)
      capturing.value = false
    }
    options.onCode(code)
    if (!options.manualFeedback()) show(true, shownCode(code))
    locked = true
    lockTimer = setTimeout(() => {
      locked = false
      clearTimeout(statusTimer)
      status.value = null
    }, SCAN_LOCK_MS)
  }

  function capture() {
    clearLock()
    clearTimeout(statusTimer)
    status.value = null
    capturing.value = true
    clearTimeout(captureTimer)
    captureTimer = setTimeout(() => {
      capturing.value = false
      show(false, CAPTURE_MISSED)
    }, CAPTURE_WINDOW_MS)
  }

  function reportResult(ok: boolean, text: string) {
    show(ok, resultText(ok, text))
  }

  function reset() {
    clearLock()
    clearTimeout(captureTimer)
    clearTimeout(statusTimer)
    capturing.value = false
    status.value = null
  }

  return { status, capturing, read, capture, show, reportResult, reset }
}
