// The work-output report: rows by employee and the documents worked on, read
// from the service's answers.
import { TEXT_LIMITS, cutText } from '../wire/textBounds'
import type { Reply } from '../realtime'
import type { ReportPeriod } from './period'
import { reportCommand } from './requests'
import { isRecord, type Fields } from '../wire/fields'

export interface WorkLogRow {
  employeeId: string
  employeeName: string
  role: string
  documents: number
  positions: number
  units: number
  avgDocSeconds: number
  scansPerMinute: number
  shortfalls: number
  discrepancies: number
}

export interface WorkLogDocument {
  key: string
  msType: string
  documentId: string
  name: string
  collector: string
  checker: string
  startedAt?: unknown
  collectedAt?: unknown
  checkedAt?: unknown
  seconds: number
  positions: number
  shortfalls: number
  edits: number
}

export interface WorkLogPage {
  items: WorkLogDocument[]
  total: number
}

function records(value: unknown): Fields[] {
  if (!Array.isArray(value)) return []
  return value.filter(isRecord)
}

/** A text of the service's answer, cut to a message's length: the reports draw and export it. */
export const text = (value: unknown): string =>
  typeof value === 'string' ? cutText(value, TEXT_LIMITS.message) : ''
export const count = (value: unknown): number =>
  typeof value === 'number' && Number.isFinite(value) ? value : 0

function person(value: unknown): string {
  if (value !== null && typeof value === 'object') return text((value as Fields).name).trim()
  return text(value).trim()
}

function present(value: unknown): unknown {
  return value === null ? undefined : value
}

export function readWorkLogRows(answer: Reply): WorkLogRow[] {
  return records(answer.rows)
    .filter((r) => text(r.employeeId) !== '')
    .map((r) => ({
      employeeId: text(r.employeeId),
      employeeName: text(r.employeeName),
      role: text(r.role),
      documents: count(r.documents),
      positions: count(r.positions),
      units: count(r.units),
      avgDocSeconds: count(r.avgDocSeconds),
      scansPerMinute: count(r.scansPerMinute),
      shortfalls: count(r.shortfalls),
      discrepancies: count(r.discrepancies),
    }))
}

/**
 * Documents of one answer. A type and id pair that comes again gets "#n"
 * appended; keys already taken (earlier pages) count as earlier occurrences.
 */
export function readWorkLogDocuments(
  items: unknown,
  taken: ReadonlySet<string> = new Set(),
): WorkLogDocument[] {
  const used = new Set(taken)
  const documents: WorkLogDocument[] = []
  for (const d of records(items)) {
    const documentId = text(d.documentId)
    if (documentId === '') continue
    const msType = text(d.msType)
    const base = `${msType}:${documentId}`
    let key = base
    for (let n = 1; used.has(key); n++) key = `${base}#${n}`
    used.add(key)
    documents.push({
      key,
      msType,
      documentId,
      name: text(d.name),
      collector: person(d.collector),
      checker: person(d.checker),
      startedAt: present(d.startedAt),
      collectedAt: present(d.collectedAt),
      checkedAt: present(d.checkedAt),
      seconds: count(d.seconds),
      positions: count(d.positions),
      shortfalls: count(d.shortfalls),
      edits: count(d.edits),
    })
  }
  return documents
}

export function readWorkLogPage(answer: Reply, offset: number, taken?: ReadonlySet<string>): WorkLogPage {
  const items = readWorkLogDocuments(answer.items, taken)
  const total = typeof answer.total === 'number' ? answer.total : offset + items.length
  return { items, total }
}

export async function fetchWorkLog(period: ReportPeriod): Promise<WorkLogRow[]> {
  return readWorkLogRows(await reportCommand('workLogReport', { ...period }))
}

export async function fetchWorkLogDocuments(
  period: ReportPeriod,
  offset: number,
  taken?: ReadonlySet<string>,
): Promise<WorkLogPage> {
  return readWorkLogPage(await reportCommand('workLogDocuments', { ...period, offset }), offset, taken)
}

/** The people line of a document card. */
export function documentPeople(d: WorkLogDocument): string {
  const parts: string[] = []
  if (d.collector) parts.push(`Собрал: ${d.collector}`)
  if (d.checker) parts.push(`Проверил: ${d.checker}`)
  return parts.length ? parts.join(' · ') : 'Еще не собран'
}
