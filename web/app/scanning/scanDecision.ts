// What a scan or its undo does to a position, and how the worker hears it.
// Pure but for `playScanEffects`: counts and marks change in the workplace.
import type { DocumentPosition } from '../documents/records'
import { playChecked, playError, playSuccess, playTooMuch } from '../sounds/soundEngine'
import { vibrateError, vibrateImpactMedium, vibrateWarning } from '../sounds/haptics'

export type ScanSound = 'success' | 'checked' | 'error' | 'tooMuch'
export type ScanVibration = 'success' | 'warning' | 'error'

export interface ScanDecision {
  kind: string
  type: 'success' | 'warning' | 'error'
  message: string
  /** The position's new count; absent when nothing is counted. */
  checked?: number
  addMark: boolean
  removeMark: boolean
  sound: ScanSound
  vibrate: ScanVibration
}

export interface ScanInput {
  code: string
  position: DocumentPosition | null
  /** The mark identity of the code, when it is a mark. */
  identity: string | null
  /** The identity map already holds the identity. */
  identityKnown: boolean
  positionHasMarks: boolean
}

export type UnscanInput = Omit<ScanInput, 'code' | 'position'> & { position: DocumentPosition }

function refusal(kind: string, message: string): ScanDecision {
  return { kind, type: 'error', message, addMark: false, removeMark: false, sound: 'error', vibrate: 'error' }
}

export function decideScan({
  code,
  position,
  identity,
  identityKnown,
  positionHasMarks,
}: ScanInput): ScanDecision {
  if (!position) return refusal('not-found', `Нет в документе: ${code}`)
  const { name, required } = position
  if (identity !== null && identityKnown)
    return refusal('duplicate-mark', `Этот код уже сканировали: ${name}`)
  if (identity === null && positionHasMarks) return refusal('mark-required', `Отсканируйте марку: ${name}`)
  const checked = position.checked + 1
  const counted = { checked, addMark: identity !== null, removeMark: false }
  if (checked > required) {
    return {
      kind: 'excess',
      type: 'warning',
      message: `⚠️ Лишнее: ${name}`,
      ...counted,
      sound: 'tooMuch',
      vibrate: 'warning',
    }
  }
  if (identity !== null && position.markable === false) {
    return {
      kind: 'unmarked',
      type: 'warning',
      message: `⚠️ ${name}: код не передадим — товар без маркировки`,
      ...counted,
      sound: 'checked',
      vibrate: 'warning',
    }
  }
  const message = `✅ ${name} (${checked}/${required})`
  return checked === required
    ? { kind: 'done', type: 'success', message, ...counted, sound: 'success', vibrate: 'success' }
    : { kind: 'progress', type: 'success', message, ...counted, sound: 'checked', vibrate: 'success' }
}

export function decideUnscan({
  position,
  identity,
  identityKnown,
  positionHasMarks,
}: UnscanInput): ScanDecision {
  const { name } = position
  if (identity !== null && !identityKnown) return refusal('unknown-mark', `Этот код не сканировали: ${name}`)
  if (identity === null && positionHasMarks)
    return refusal('mark-required', `Отсканируйте марку, которую нужно убрать: ${name}`)
  if (identity === null && position.checked === 0)
    return refusal('nothing-to-undo', `Нечего убирать: ${name}`)
  return {
    kind: 'undone',
    type: 'warning',
    message: `➖ Убрано: ${name}`,
    // A count lowered elsewhere while its marks stayed must not go below zero.
    checked: Math.max(0, position.checked - 1),
    addMark: false,
    removeMark: identity !== null,
    sound: 'checked',
    vibrate: 'warning',
  }
}

const SOUNDS: Record<ScanSound, () => Promise<void>> = {
  success: playSuccess,
  checked: playChecked,
  error: playError,
  tooMuch: playTooMuch,
}

const VIBRATIONS: Record<ScanVibration, () => Promise<void>> = {
  success: vibrateImpactMedium,
  warning: vibrateWarning,
  error: vibrateError,
}

/** Vibration first, then sound; neither is waited for, so the message shows with them. */
export function playScanEffects(sound: ScanSound | null, vibrate: ScanVibration | null): void {
  if (vibrate) void VIBRATIONS[vibrate]()
  if (sound) SOUNDS[sound]().catch((e: unknown) => console.warn('[sound] не проиграно:', sound, e))
}
