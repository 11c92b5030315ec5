// The timesheet: shifts as the service records them, and the correction an
// administrator sends for one of them.
import type { Reply } from '../realtime'
import { employeeOrNoName, formatClock } from './formats'
import { dayDots, parseDay, type ReportPeriod } from './period'
import { reportCommand } from './requests'
import { count } from './workLog'
import { isRecord } from '../wire/fields'
import { boundedString } from '../wire/textBounds'

export interface ShiftBreak {
  from?: unknown
  to?: unknown
}

export interface ShiftRow {
  key: string
  employeeId: string
  employeeName: string
  date: string
  start?: unknown
  end?: unknown
  hours: number
  breaks: ShiftBreak[]
  corrected: boolean
  note: string
}

export interface ShiftEdit {
  employeeId: string
  date: string
  start: string
  end: string
  note: string
}

export const NOTE_MAX = 200

const present = (value: unknown) => (value === null ? undefined : value)

/** A moment or a clock time as sent, a text of it cut to a short field's length. */
const moment = (value: unknown): unknown =>
  typeof value === 'string' ? boundedString(value, 'short') : value

/**
 * The most breaks of one shift read: more than any working day holds, and
 * the card draws them all on one line.
 */
export const BREAKS_READ = 50

function breaksOf(value: unknown): ShiftBreak[] {
  if (!Array.isArray(value)) return []
  const breaks: ShiftBreak[] = []
  for (const b of value) {
    if (breaks.length === BREAKS_READ) break
    if (isRecord(b)) breaks.push({ from: moment(b.from), to: moment(b.to) })
  }
  return breaks
}

export function readShiftRows(answer: Reply): ShiftRow[] {
  const rows = Array.isArray(answer.rows) ? answer.rows.filter(isRecord) : []
  return rows.flatMap((r) => {
    const employeeId = boundedString(r.employeeId, 'short')
    if (employeeId === '' || typeof r.date !== 'string') return []
    const date = boundedString(r.date, 'short')
    const row: ShiftRow = {
      key: `${employeeId}|${date}`,
      employeeId,
      employeeName: boundedString(r.employeeName, 'name'),
      date,
      start: present(moment(r.start)),
      end: present(moment(r.end)),
      hours: count(r.hours),
      breaks: breaksOf(r.breaks),
      corrected: r.corrected === true,
      note: boundedString(r.note, 'message'),
    }
    return [row]
  })
}

export function breaksText(breaks: readonly ShiftBreak[]): string {
  if (breaks.length === 0) return 'без перерывов'
  return breaks.map((b) => `${formatClock(b.from)}–${formatClock(b.to)}`).join(', ')
}

export function totalHours(rows: readonly ShiftRow[]): number {
  return rows.reduce((sum, r) => sum + r.hours, 0)
}

function clockOrEmpty(value: unknown): string {
  const shown = formatClock(value)
  return shown === '—' ? '' : shown
}

export function shiftFormFromRow(row: ShiftRow): ShiftEdit {
  return {
    employeeId: row.employeeId,
    date: row.date,
    start: clockOrEmpty(row.start),
    end: clockOrEmpty(row.end),
    note: row.note,
  }
}

const SHIFT_TIME = /^(\d{1,2}):(\d{2})$/

/** Minutes of the day of an H:MM or HH:MM text; none otherwise. */
export function readShiftTime(value: string): number | null {
  const match = SHIFT_TIME.exec(value.trim())
  if (!match) return null
  const [hours, minutes] = [Number(match[1]), Number(match[2])]
  return hours <= 23 && minutes <= 59 ? hours * 60 + minutes : null
}

/**
 * A time as the worker types it into a shift field: digits only ("1900", or
 * "19" then "00") get their colon after the hour, so "1900" reads 19:00 and
 * "905" reads 9:05; a colon the worker typed stays where it is.
 */
export function typedShiftTime(text: string): string {
  const kept = text.replace(/[^\d:]/g, '')
  if (kept.includes(':') || kept.length < 3) return kept.slice(0, 5)
  const digits = kept.slice(0, 4)
  const hourDigits = digits.length === 4 || Number(digits.slice(0, 2)) <= 23 ? 2 : 1
  return `${digits.slice(0, hourDigits)}:${digits.slice(hourDigits)}`
}

export function shiftEditErrors(form: ShiftEdit): string[] {
  const errors: string[] = []
  if (form.employeeId.trim() === '') errors.push('Не выбран сотрудник.')
  if (!parseDay(form.date)) errors.push('Не указан день.')
  const start = readShiftTime(form.start)
  const end = readShiftTime(form.end)
  if (start === null) errors.push('Начало смены: введите время в виде 09:00.')
  if (end === null) errors.push('Конец смены: введите время в виде 18:00.')
  if (start !== null && end !== null && end <= start)
    errors.push('Конец смены должен быть позже начала в пределах одного дня.')
  if (form.note.trim().length > NOTE_MAX) errors.push(`Примечание не длиннее ${NOTE_MAX} знаков.`)
  return errors
}

function timeToSend(value: string): string {
  const minutes = readShiftTime(value)
  if (minutes === null) return value.trim()
  const pad = (n: number) => String(n).padStart(2, '0')
  return `${pad(Math.floor(minutes / 60))}:${pad(minutes % 60)}`
}

export function shiftEditPayload(form: ShiftEdit): ShiftEdit {
  return {
    employeeId: form.employeeId,
    date: form.date,
    start: timeToSend(form.start),
    end: timeToSend(form.end),
    note: form.note.trim(),
  }
}

/** The dialog's subtitle: who and which day. */
export function shiftTitle(row: Pick<ShiftRow, 'employeeName' | 'date'>): string {
  return `${employeeOrNoName(row.employeeName)}, ${dayDots(row.date)}`
}

export async function fetchTimesheet(period: ReportPeriod): Promise<ShiftRow[]> {
  return readShiftRows(await reportCommand('timesheetReport', { ...period }))
}

export async function saveShift(form: ShiftEdit): Promise<void> {
  await reportCommand('timesheetEdit', { ...shiftEditPayload(form) })
}
