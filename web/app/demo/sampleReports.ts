import { wireCopy } from './answers/answerTable'
// The demo's reports, generated from the day they are asked on: the last two
// weeks of work of three employees, their shifts, and the period rules the
// reports screens send.

export interface ReportEmployee {
  id: string
  name: string
  role: 'collector' | 'checker'
}

export const REPORT_EMPLOYEES: readonly ReportEmployee[] = [
  { id: 'e1', name: 'Иванов Иван', role: 'collector' },
  { id: 'e2', name: 'Петрова Анна', role: 'checker' },
  { id: 'e3', name: 'Сидоров Пётр', role: 'collector' },
]

const [COLLECTOR_EVEN, CHECKER, COLLECTOR_ODD] = REPORT_EMPLOYEES as [
  ReportEmployee,
  ReportEmployee,
  ReportEmployee,
]

export interface WorkLogDocumentRow {
  msType: string
  documentId: string
  name: string
  collector: string
  checker: string
  startedAt: string
  collectedAt: string
  checkedAt: string | 0
  seconds: number
  positions: number
  shortfalls: number
  edits: number
  /** The local day of the start, YYYY-MM-DD; for filtering only, not sent. */
  day: string
}

export interface ShiftCorrection {
  date: string
  start: string
  end: string
  hours: number
  breaks: { from: string; to: string }[]
  corrected: boolean
  note: string
}

const two = (n: number) => String(n).padStart(2, '0')

export function localDay(date: Date): string {
  return `${date.getFullYear()}-${two(date.getMonth() + 1)}-${two(date.getDate())}`
}

function daysAgo(now: Date, days: number): Date {
  return new Date(now.getFullYear(), now.getMonth(), now.getDate() - days)
}

function inPeriod(day: string, from: string, to: string): boolean {
  return day >= from && day <= to
}

/** Every sample document of the last 14 days, newest first. */
export function workLogRows(now: Date): WorkLogDocumentRow[] {
  const rows: WorkLogDocumentRow[] = []
  for (let t = 0; t < 14; t++) {
    const day = daysAgo(now, t)
    if (day.getDay() === 0) continue
    for (let s = 4; s >= 0; s--) {
      const r = (14 - t) * 5 + s
      const collector = r % 2 === 0 ? COLLECTOR_EVEN : COLLECTOR_ODD
      const start = new Date(day.getFullYear(), day.getMonth(), day.getDate(), 9 + 2 * s, 5 + (r % 5) * 7)
      const a = 240 + (r % 7) * 55
      const checked = r % 3 !== 0
      const at = (seconds: number) => new Date(start.getTime() + seconds * 1000).toISOString()
      rows.push({
        msType: r % 2 === 0 ? 'customerorder' : 'demand',
        documentId: `demo-doc-${r}`,
        name: `${r % 2 === 0 ? 'Заказ' : 'Отгрузка'} ${String(r).padStart(5, '0')}`,
        collector: collector.name,
        checker: checked ? CHECKER.name : '',
        startedAt: start.toISOString(),
        collectedAt: at(a),
        checkedAt: checked ? at(a + 420) : 0,
        seconds: a,
        positions: 4 + (r % 6) * 2,
        shortfalls: r % 5 === 0 ? 1 : 0,
        edits: r % 9 === 0 ? 1 : 0,
        day: localDay(start),
      })
    }
  }
  return rows
}

export const WORK_LOG_PAGE = 50

export function workLogDocuments(
  now: Date,
  query: { from: string; to: string; employeeId?: string; offset: number },
): { items: Omit<WorkLogDocumentRow, 'day'>[]; total: number } {
  const person = REPORT_EMPLOYEES.find((e) => e.id === query.employeeId)
  const rows = workLogRows(now).filter(
    (row) =>
      inPeriod(row.day, query.from, query.to) &&
      (!person || row.collector === person.name || row.checker === person.name),
  )
  const items = rows.slice(query.offset, query.offset + WORK_LOG_PAGE).map(({ day: _day, ...row }) => row)
  return { items, total: rows.length }
}

export function workLogReport(now: Date, from: string, to: string): Record<string, unknown>[] {
  const rows = workLogRows(now).filter((row) => inPeriod(row.day, from, to))
  const report: Record<string, unknown>[] = []
  for (const employee of REPORT_EMPLOYEES) {
    const checker = employee.role === 'checker'
    const mine = rows.filter((row) => (checker ? row.checker : row.collector) === employee.name)
    if (mine.length === 0) continue
    const positions = mine.reduce((sum, row) => sum + row.positions, 0)
    const seconds = mine.reduce((sum, row) => sum + row.seconds, 0)
    const units = positions * 4
    report.push({
      employeeId: employee.id,
      employeeName: employee.name,
      role: employee.role,
      documents: mine.length,
      positions,
      units,
      avgDocSeconds: Math.round(seconds / mine.length),
      scansPerMinute: Math.round((units / (seconds / 60)) * 10) / 10,
      shortfalls: mine.reduce((sum, row) => sum + row.shortfalls, 0),
      discrepancies: checker ? 0 : mine.filter((_, i) => (i + 1) % 4 === 0).length,
    })
  }
  return report
}

const clock = (minutes: number) => `${two(Math.floor(minutes / 60))}:${two(minutes % 60)}`

export function correctionKey(employeeId: string, date: string): string {
  return `${employeeId}|${date}`
}

export function timesheetRows(
  now: Date,
  from: string,
  to: string,
  corrections: ReadonlyMap<string, ShiftCorrection>,
): Record<string, unknown>[] {
  const rows: Record<string, unknown>[] = []
  for (let o = 0; o <= 14; o++) {
    const day = daysAgo(now, o)
    const date = localDay(day)
    const weekday = day.getDay()
    if (!inPeriod(date, from, to) || weekday === 0 || weekday === 6) continue
    REPORT_EMPLOYEES.forEach((employee, u) => {
      const base = { employeeId: employee.id, employeeName: employee.name }
      const stored = corrections.get(correctionKey(employee.id, date))
      if (stored) {
        rows.push({ ...base, ...wireCopy(stored) })
        return
      }
      const start = 540 + ((o + u) % 3) * 10
      const end = 1080 - ((o + u) % 2) * 15
      rows.push({
        ...base,
        date,
        start: clock(start),
        end: clock(end),
        hours: (end - start - 30) / 60,
        breaks: [{ from: '12:30', to: '13:00' }],
        corrected: false,
        note: '',
      })
    })
  }
  return rows
}

function minutesOf(text: string): number | null {
  const match = /^(\d{1,2}):(\d{2})$/.exec(text.trim())
  return match ? Number(match[1]) * 60 + Number(match[2]) : null
}

/** The stored correction of an edit; null for an employee the demo does not know. */
export function shiftCorrection(edit: {
  employeeId: string
  date: string
  start: string
  end: string
  note: string
}): ShiftCorrection | null {
  if (!REPORT_EMPLOYEES.some((e) => e.id === edit.employeeId)) return null
  const start = minutesOf(edit.start)
  const end = minutesOf(edit.end)
  const hours = start === null || end === null ? 0 : Math.max(0, end - start) / 60
  return {
    date: edit.date,
    start: edit.start,
    end: edit.end,
    hours,
    breaks: [],
    corrected: true,
    note: edit.note,
  }
}
