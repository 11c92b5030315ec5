// The camera scanner's fixed values, how cameras are told apart by their
// labels, and the texts the worker sees when the camera cannot start.

export const SCAN_LOCK_MS = 1800
export const CAPTURE_WINDOW_MS = 3500
export const FIRST_OPEN_WAIT_MS = 30000
export const OPEN_WAIT_MS = 10000
export const ATTACH_WAIT_MS = 10000
export const WAITING_HINT_DELAY_MS = 4000
export const FAILURE_STATUS_MS = 1500
const SHOWN_CODE_LENGTH = 20
const MIN_PREFERRED_WIDTH = 1280

export const DEFAULT_FORMATS = ['EAN_13', 'EAN_8', 'CODE_128', 'CODE_39', 'QR_CODE', 'DATA_MATRIX']

/** Full HD with continuous focus: small codes need the pixels. */
export const PREFERRED_VIDEO = {
  width: { ideal: 1920 },
  height: { ideal: 1080 },
  focusMode: 'continuous',
} as MediaTrackConstraints

export const WAITING_HINT = 'Ждем камеру. Если появился запрос доступа — подтвердите его'
export const SWITCH_FAILED = 'Не удалось переключить камеру'
export const CAPTURE_MISSED = 'Код не распознан — наведите точнее'

const REAR_WORDS = /back|rear|environment|задн|тыл/i
const FRONT_WORDS = /front|user|self|передн|фронт|селфи/i

export function labelNamesRear(label: string): boolean {
  return REAR_WORDS.test(label)
}

export function labelNamesFront(label: string): boolean {
  return FRONT_WORDS.test(label)
}

/** A camera facing the worker: by its facing mode, or, when it reports none, by its label. */
export function isFrontFacing(facingMode: string | undefined, label: string): boolean {
  if (facingMode) return facingMode === 'user'
  return labelNamesFront(label) && !labelNamesRear(label)
}

/** The resolution is asked again when the stream came narrower than HD or without a width. */
export function needsPreferredResolution(width: number | undefined): boolean {
  return !width || width < MIN_PREFERRED_WIDTH
}

export interface CameraInfo {
  deviceId: string
  label: string
}

/** The camera after the current one, going round; the first when the current one is not listed. */
export function nextCamera(cameras: CameraInfo[], currentId: string | undefined): CameraInfo | undefined {
  const at = cameras.findIndex((c) => c.deviceId === currentId)
  return cameras[(at + 1) % cameras.length]
}

interface PageEnvironment {
  isSecureContext?: boolean
  document?: { permissionsPolicy?: PolicyLike; featurePolicy?: PolicyLike }
  navigator?: { mediaDevices?: { getUserMedia?: unknown } }
}
interface PolicyLike {
  allowsFeature(feature: string): boolean
}

/** Why this page cannot reach a camera at all, or null. */
export function cameraBlockedText(page: PageEnvironment = globalThis as PageEnvironment): string | null {
  if (!page.isSecureContext) return 'Страница открыта не по HTTPS — браузер запрещает доступ к камере.'
  const policy = page.document?.permissionsPolicy ?? page.document?.featurePolicy
  if (policy && !policy.allowsFeature('camera')) return 'Доступ к камере запрещен политикой страницы.'
  if (typeof page.navigator?.mediaDevices?.getUserMedia !== 'function') {
    return 'Этот браузер не поддерживает доступ к камере.'
  }
  return null
}

export type CameraFailureKind = 'attach' | 'lost' | 'timeout'

/** A failure of this scanner's own making, as opposed to one the browser reported. */
export class CameraFailure extends Error {
  constructor(readonly kind: CameraFailureKind) {
    super(kind)
    this.name = 'CameraFailure'
  }
}

function errorName(e: unknown): string {
  return e && typeof e === 'object' && 'name' in e ? String(e.name) : ''
}

function errorMessage(e: unknown): string {
  return e && typeof e === 'object' && 'message' in e ? String(e.message) : String(e)
}

export function isNotFound(e: unknown): boolean {
  return errorName(e) === 'NotFoundError'
}

export function isPermissionError(e: unknown): boolean {
  const name = errorName(e)
  return (
    name === 'NotAllowedError' || name === 'SecurityError' || /Permission|NotAllowed/.test(errorMessage(e))
  )
}

const FAILURE_TEXTS: Record<CameraFailureKind, string> = {
  attach: 'Камера включилась, но видео не запускается. Попробуйте перезагрузить страницу.',
  lost: 'Камера открылась, но переключить ее не удалось. Закройте окно и попробуйте еще раз.',
  timeout:
    'Камера не отвечает. Проверьте, что ее не занимает другое приложение, и что доступ к камере разрешен.',
}

// What the engine reports in English, said to the worker in Russian.
const ENGINE_ERROR_TEXTS: Record<string, string> = {
  NotReadableError: 'камера занята другим приложением или не отвечает.',
  TrackStartError: 'камера занята другим приложением или не отвечает.',
  OverconstrainedError: 'камера не умеет снимать так, как нужно для сканирования.',
  AbortError: 'камера не запустилась, попробуйте еще раз.',
}
const CYRILLIC = /[\u0400-\u04FF]/

/** The text a failed start leaves under the trigger; always in Russian. */
export function cameraErrorText(e: unknown): string {
  if (e instanceof CameraFailure) return FAILURE_TEXTS[e.kind]
  if (isPermissionError(e)) return 'Нет доступа к камере. Разрешите в настройках браузера.'
  if (isNotFound(e)) return 'Камера на этом устройстве не найдена.'
  const message = errorMessage(e)
  const text =
    ENGINE_ERROR_TEXTS[errorName(e)] ??
    (CYRILLIC.test(message) ? message : 'не удалось включить камеру, попробуйте еще раз.')
  return 'Ошибка камеры: ' + text
}

/** A machine without any camera: what the engine said instead (often "Invalid constraint") is beside the point. */
export function noCameraError(): Error {
  return Object.assign(new Error('no camera'), { name: 'NotFoundError' })
}

/** A code as the status shows it: long ones cut. */
export function shownCode(code: string): string {
  const chars = Array.from(code)
  return chars.length > SHOWN_CODE_LENGTH ? chars.slice(0, SHOWN_CODE_LENGTH).join('') + '…' : code
}

/** A reported result: a text that brings its own pictograph keeps it, others get a tick or a cross. */
export function resultText(ok: boolean, text: string): string {
  if (/^\p{Extended_Pictographic}/u.test(text)) return text
  return (ok ? '✅ ' : '❌ ') + text
}
