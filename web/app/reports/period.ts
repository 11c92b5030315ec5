// The period a report covers: the chips, the custom pair, and the rules that
// keep the service from being asked for something it would refuse.

/** Two local calendar days written as YYYY-MM-DD. */
export interface ReportPeriod {
  from: string
  to: string
}

export type PeriodKind = 'today' | 'week' | 'month' | 'custom'

export const PERIOD_KINDS: readonly { value: PeriodKind; label: string }[] = [
  { value: 'today', label: 'Сегодня' },
  { value: 'week', label: 'Неделя' },
  { value: 'month', label: 'Месяц' },
  { value: 'custom', label: 'Свой период' },
]

const MAX_DAYS = 366
const DAY_MS = 86_400_000
const DAY_PATTERN = /^(\d{4})-(\d{2})-(\d{2})$/

const pad = (n: number) => String(n).padStart(2, '0')

/** A local day as YYYY-MM-DD. */
export function dayText(date: Date): string {
  return `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}`
}

/** The local midnight of a YYYY-MM-DD day naming a real calendar day; none otherwise. */
export function parseDay(text: string): Date | null {
  const match = DAY_PATTERN.exec(text)
  if (!match) return null
  const [year, month, day] = [Number(match[1]), Number(match[2]), Number(match[3])]
  const date = new Date(year, month - 1, day)
  date.setFullYear(year)
  const real = date.getFullYear() === year && date.getMonth() === month - 1 && date.getDate() === day
  return real ? date : null
}

function daysBefore(date: Date, days: number): Date {
  return new Date(date.getFullYear(), date.getMonth(), date.getDate() - days)
}

export function reportPeriodRange(kind: PeriodKind, today: Date, custom?: ReportPeriod | null): ReportPeriod {
  const to = dayText(today)
  switch (kind) {
    case 'week':
      // Weeks start on Monday; getDay() counts Sunday as 0.
      return { from: dayText(daysBefore(today, (today.getDay() + 6) % 7)), to }
    case 'month':
      return { from: dayText(new Date(today.getFullYear(), today.getMonth(), 1)), to }
    case 'custom':
      return custom ? { ...custom } : { from: to, to }
    default:
      return { from: to, to }
  }
}

export function reportPeriodError(period: ReportPeriod): string | null {
  const from = parseDay(period.from)
  const to = parseDay(period.to)
  if (!from || !to) return 'Укажите даты периода полностью.'
  if (from > to) return 'Начало периода позже его конца.'
  // Rounded, so a clock change inside the period does not shift the count.
  if (Math.round((to.getTime() - from.getTime()) / DAY_MS) + 1 > MAX_DAYS)
    return 'Период слишком длинный: не больше года.'
  return null
}

/** DD.MM.YYYY of a day; a text that is no day stays as it is. */
export function dayDots(text: string): string {
  const date = parseDay(text)
  return date ? `${pad(date.getDate())}.${pad(date.getMonth() + 1)}.${date.getFullYear()}` : text
}

export function reportPeriodText(period: ReportPeriod): string {
  if (period.from === period.to) return dayDots(period.from)
  return `${dayDots(period.from)} – ${dayDots(period.to)}`
}
