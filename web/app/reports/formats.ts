// How report figures, durations and moments read on the screens.
import { parseDay } from './period'

const NONE = '—'
const pad = (n: number) => String(n).padStart(2, '0')

function finite(value: unknown): value is number {
  return typeof value === 'number' && Number.isFinite(value)
}

export function formatCount(value: unknown): string {
  if (!finite(value)) return NONE
  return String(Math.round(value)).replace(/\B(?=(\d{3})+(?!\d))/g, ' ')
}

function hoursAndMinutes(minutes: number): string {
  const h = Math.floor(minutes / 60)
  const r = minutes % 60
  if (h === 0) return `${r} мин`
  return r === 0 ? `${h} ч` : `${h} ч ${pad(r)} мин`
}

/** A duration in seconds. */
export function formatSeconds(value: unknown): string {
  if (!finite(value) || value < 0) return NONE
  const s = Math.round(value)
  if (s < 60) return `${s} с`
  const m = Math.round(s / 60)
  return m < 60 ? `${m} мин` : hoursAndMinutes(m)
}

/** Hours with a fraction. */
export function formatHours(value: unknown): string {
  if (!finite(value) || value < 0) return NONE
  return hoursAndMinutes(Math.round(value * 60))
}

export function formatDecimal(value: unknown): string {
  if (!finite(value)) return NONE
  return String(Math.round(value * 10) / 10).replace('.', ',')
}

/** A moment in time, or a time of day without a date. */
export type Moment = { kind: 'moment'; at: Date } | { kind: 'clock'; hours: number; minutes: number }

// Numbers below this are seconds since the epoch, above it milliseconds.
const MILLISECONDS_FROM = 1e11
const CLOCK = /^(\d{1,2}):(\d{2})(?::(\d{2}))?$/

function clockOf(text: string): Moment | null {
  const match = CLOCK.exec(text)
  if (!match) return null
  const [hours, minutes, seconds] = [Number(match[1]), Number(match[2]), Number(match[3] ?? 0)]
  return hours <= 23 && minutes <= 59 && seconds <= 59 ? { kind: 'clock', hours, minutes } : null
}

export function readMoment(value: unknown): Moment | null {
  if (finite(value)) {
    if (value <= 0) return null
    return { kind: 'moment', at: new Date(value < MILLISECONDS_FROM ? value * 1000 : value) }
  }
  if (typeof value !== 'string') return null
  const text = value.trim()
  if (text === '') return null
  const clock = clockOf(text)
  if (clock) return clock
  const at = new Date(text)
  return Number.isNaN(at.getTime()) ? null : { kind: 'moment', at }
}

function clockText(moment: Moment): string {
  return moment.kind === 'clock'
    ? `${pad(moment.hours)}:${pad(moment.minutes)}`
    : `${pad(moment.at.getHours())}:${pad(moment.at.getMinutes())}`
}

/** A value as sent: a moment as local DD.MM.YYYY HH:MM, a time of day as HH:MM. */
export function formatMoment(value: unknown): string {
  const moment = readMoment(value)
  if (!moment) return NONE
  if (moment.kind === 'clock') return clockText(moment)
  const at = moment.at
  return `${pad(at.getDate())}.${pad(at.getMonth() + 1)}.${at.getFullYear()} ${clockText(moment)}`
}

export function formatClock(value: unknown): string {
  const moment = readMoment(value)
  return moment ? clockText(moment) : NONE
}

const WEEKDAYS = ['вс', 'пн', 'вт', 'ср', 'чт', 'пт', 'сб']

/** DD.MM and the weekday of a YYYY-MM-DD day. */
export function formatDay(text: string): string {
  const date = parseDay(text)
  return date ? `${pad(date.getDate())}.${pad(date.getMonth() + 1)} ${WEEKDAYS[date.getDay()]}` : text
}

export function employeeOrNoName(name: unknown): string {
  const trimmed = typeof name === 'string' ? name.trim() : ''
  return trimmed || 'Без имени'
}

const ROLE_LABELS: Readonly<Record<string, string>> = {
  collector: 'сборщик',
  checker: 'контролер',
  admin: 'администратор',
}

export function reportRoleLabel(role: unknown): string | null {
  return typeof role === 'string' && Object.hasOwn(ROLE_LABELS, role) ? ROLE_LABELS[role]! : null
}
