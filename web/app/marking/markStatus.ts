// What the marking system said about one scanned code, read into a fixed set
// of statuses with their Russian texts, and the short notes the workplace
// shows for codes that passed.
import { boundedText } from '../wire/textBounds'

export const MARK_STATUSES = {
  IN_CIRCULATION: { ok: true, message: 'Код в обороте' },
  EMITTED: { ok: false, message: 'Код не введен в оборот' },
  APPLIED: { ok: false, message: 'Код нанесен, но не введен в оборот' },
  WITHDRAWN: { ok: false, message: 'Код уже выведен из оборота' },
  RETIRED: { ok: false, message: 'Код списан' },
  DISAGGREGATED: { ok: false, message: 'Код расформирован — сканируйте коды внутри упаковки' },
  UNKNOWN: { ok: false, message: 'Честный Знак не знает такой код' },
  // An unchecked code never blocks the worker.
  NOT_CHECKED: { ok: true, message: 'Код не проверен' },
  REJECTED: { ok: false, message: 'Код нельзя отгружать' },
} as const

export type MarkStatus = keyof typeof MARK_STATUSES

export interface MarkCheckResult {
  code: string
  status: MarkStatus
  ok: boolean
  message: string
  statusTitle?: string
  ownerInn?: string
  ownedByUs?: boolean
}

export interface MarkNote {
  level: 'info' | 'warning'
  text: string
}

const NOTE_PREFIX = 'Честный Знак: '
const NOT_FOUND = /КИ не найден|not\s*found/i

function isStatus(text: string): text is MarkStatus {
  return Object.hasOwn(MARK_STATUSES, text)
}

/** The service's status text as one of ours; the service's INTRODUCED is "in circulation". */
export function readMarkStatus(text: unknown): MarkStatus | null {
  if (typeof text !== 'string') return null
  const name = text.trim().toUpperCase()
  if (name === 'INTRODUCED') return 'IN_CIRCULATION'
  return isStatus(name) ? name : null
}

/** The service's words, cut to a message's length: they are drawn in the scan's feedback. */
function text(value: unknown): string {
  return typeof value === 'string' ? boundedText(value.trim(), 'message') : ''
}

function chosen(code: string, status: MarkStatus, message = ''): MarkCheckResult {
  const row = MARK_STATUSES[status]
  return { code, status, ok: row.ok, message: message || row.message }
}

function decide(raw: Record<string, unknown>, code: string): MarkCheckResult {
  const status = readMarkStatus(raw.status)
  if (typeof raw.ok !== 'boolean') {
    if (status) return chosen(code, status)
    const received = typeof raw.status === 'string' ? boundedText(raw.status, 'short') : ''
    return { code, status: 'NOT_CHECKED', ok: true, message: `Неизвестный статус: ${received}` }
  }
  const message = text(raw.message)
  if (NOT_FOUND.test(message)) return chosen(code, 'UNKNOWN')
  // The service's own verdict wins over the status's usual one.
  if (raw.ok) return { ...chosen(code, status ?? 'IN_CIRCULATION', message), ok: true }
  const failed: MarkStatus =
    status && !MARK_STATUSES[status].ok ? status : status || message ? 'REJECTED' : 'UNKNOWN'
  return chosen(code, failed, message)
}

/** One result as the service sent it, read into a `MarkCheckResult`; never fails. */
export function normalizeMarkCheck(raw: unknown): MarkCheckResult {
  const given = raw !== null && typeof raw === 'object' ? (raw as Record<string, unknown>) : {}
  const code = typeof given.code === 'string' ? given.code : ''
  const result = decide(given, code)
  const statusTitle = text(given.statusTitle)
  const ownerInn = text(given.ownerInn)
  if (statusTitle) result.statusTitle = statusTitle
  if (ownerInn) result.ownerInn = ownerInn
  if (typeof given.ownedByUs === 'boolean') result.ownedByUs = given.ownedByUs
  return result
}

export function failedMarks(results: readonly MarkCheckResult[]): MarkCheckResult[] {
  return results.filter((r) => !r.ok)
}

/** The note for a code that passed, or null when it deserves none. */
export function markNotice(result: MarkCheckResult): MarkNote | null {
  if (!result.ok || result.status === 'NOT_CHECKED') return null
  if (result.status !== 'IN_CIRCULATION') {
    const title = result.statusTitle?.trim() ?? ''
    return title ? { level: 'warning', text: NOTE_PREFIX + title } : null
  }
  if (result.ownedByUs === false) {
    const inn = result.ownerInn ? ` (ИНН ${result.ownerInn})` : ''
    return { level: 'warning', text: `${NOTE_PREFIX}марка в обороте, владелец другой${inn}` }
  }
  const ours = result.ownedByUs === true ? ', владелец ваш' : ''
  return { level: 'info', text: `${NOTE_PREFIX}марка в обороте${ours}` }
}

/** One note for a batch: the first warning, else the single note, else a count. */
export function markNoticeSummary(results: readonly MarkCheckResult[]): MarkNote | null {
  const notes = results.map(markNotice).filter((n): n is MarkNote => n !== null)
  if (notes.length === 0) return null
  const warning = notes.find((n) => n.level === 'warning')
  if (warning) return warning
  if (notes.length === 1) return notes[0]!
  return { level: 'info', text: `${NOTE_PREFIX}${notes.length} марки в обороте` }
}
