// The local journal of signatures made for the marking system, refusals and
// permission or stand changes, so the certificate's owner can see what this
// computer signed in their name. The service keeps its own journal; this one
// is a convenience copy of this computer's browser storage only.
import { setItemMakingRoom } from '../storage/roomMaking'
import { workStorage } from '../storage/workStorage'

const KEY = 'vn_sign_log'
/** Where a stored journal that cannot be read is kept when a new one replaces it. */
const DAMAGED_KEY = 'vn_sign_log_damaged'
const LIMIT = 200
// The thumbprint and the note may come from the service; kept bounded.
const MAX_THUMBPRINT_LENGTH = 128
const MAX_NOTE_LENGTH = 300

/**
 * Entries the store had no room for, newest first. They are shown with the
 * stored ones and saved with the next write that fits, so none is dropped
 * without the owner seeing it.
 */
let unsaved: SignLogEntry[] = []

export interface SignLogEntry {
  at: string
  event: string
  thumbprint: string
  note?: string
}

const EVENT_LABELS: Readonly<Record<string, string>> = {
  auth: 'Подпись для Честного Знака',
  document: 'Подпись документа',
  refused: 'Отказ в подписи',
  token: 'Токен Честного Знака получен',
  stand: 'Контур Честного Знака переключен',
  consent: 'Разрешение выдано',
  revoke: 'Разрешение отозвано',
}

export function signLogEventLabel(event: string): string {
  return Object.hasOwn(EVENT_LABELS, event) ? EVENT_LABELS[event]! : event
}

function entryOf(value: unknown): SignLogEntry | null {
  if (value === null || typeof value !== 'object') return null
  const { at, event, thumbprint, note } = value as Record<string, unknown>
  if (typeof at !== 'string' || typeof event !== 'string') return null
  const entry: SignLogEntry = { at, event, thumbprint: typeof thumbprint === 'string' ? thumbprint : '' }
  if (typeof note === 'string') entry.note = note
  return entry
}

interface Stored {
  entries: SignLogEntry[]
  /** The stored text when it is there but not a journal. */
  damaged: string | null
}

function readStored(): Stored {
  let text: string | null
  try {
    text = workStorage().getItem(KEY)
  } catch {
    return { entries: [], damaged: null }
  }
  if (text === null) return { entries: [], damaged: null }
  let value: unknown
  try {
    value = JSON.parse(text)
  } catch {
    return { entries: [], damaged: text }
  }
  if (!Array.isArray(value)) return { entries: [], damaged: text }
  // Elements that are not entries cannot be shown; they drop out on the next write.
  return { entries: value.map(entryOf).filter((e) => e !== null), damaged: null }
}

/** The newest entries, newest first; bad stored data reads as an empty journal. */
export function readSignLog(count = LIMIT): SignLogEntry[] {
  return [...unsaved, ...readStored().entries].slice(0, Math.max(0, count))
}

/** How many entries are shown but not saved, for lack of room in the store. */
export function unsavedSignLogCount(): number {
  return unsaved.length
}

/** Puts a new entry first and keeps the newest 200; a storage failure never stops the signing. */
export function appendSignLog(event: string, thumbprint: string, note?: string): void {
  const entry: SignLogEntry = {
    at: new Date().toISOString(),
    event,
    thumbprint: thumbprint.slice(0, MAX_THUMBPRINT_LENGTH),
  }
  if (note !== undefined) entry.note = note.slice(0, MAX_NOTE_LENGTH)
  try {
    const { entries, damaged } = readStored()
    // A journal that cannot be read is set aside rather than lost; the first one stays.
    if (damaged !== null && workStorage().getItem(DAMAGED_KEY) === null) {
      setItemMakingRoom(workStorage(), DAMAGED_KEY, damaged)
    }
    const next = [entry, ...unsaved, ...entries].slice(0, LIMIT)
    setItemMakingRoom(workStorage(), KEY, JSON.stringify(next))
    unsaved = []
  } catch (e) {
    unsaved = [entry, ...unsaved].slice(0, LIMIT)
    console.warn('[ЧЗ] не удалось записать в журнал подписей:', e)
  }
}

export function clearSignLog(): void {
  unsaved = []
  try {
    workStorage().removeItem(KEY)
    workStorage().removeItem(DAMAGED_KEY)
  } catch {
    // Nothing to do: the journal stays as it was.
  }
}

/** Day as a number, month as a word, hours and minutes; a text that is not a date stays as it is. */
export function formatSignLogTime(iso: string): string {
  const at = new Date(iso)
  if (Number.isNaN(at.getTime())) return iso
  return at.toLocaleString('ru-RU', { day: 'numeric', month: 'long', hour: '2-digit', minute: '2-digit' })
}

/** A long thumbprint as its first six characters, an ellipsis and its last four. */
export function shortThumbprint(thumbprint: string): string {
  return thumbprint.length <= 12 ? thumbprint : `${thumbprint.slice(0, 6)}…${thumbprint.slice(-4)}`
}

/** The row's second line: the note, else the certificate, else nothing. */
export function signLogDetail(entry: SignLogEntry): string {
  if (entry.note) return entry.note
  return entry.thumbprint ? `Сертификат ${shortThumbprint(entry.thumbprint)}` : ''
}
