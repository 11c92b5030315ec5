// Which documents were finished on this device in the last three days, by
// whom and in which role, so that lists show them as collected while the
// service still reports them as pending.
import { isRecord, own } from '../wire/fields'
import { currentAccountKey } from '../accounts/currentAccount'
import { type StockDocument } from './records'
import { keeper } from '../storage/keptRecords'
import { workStorage } from '../storage/workStorage'

export const COMPLETED_KEY = 'vn_completed_docs'
export const COMPLETED_LIFETIME_MS = 3 * 24 * 60 * 60 * 1000

export type CompletionRole = 'collector' | 'checker'

export interface CompletedSummary {
  type: string
  number: string
  counterparty: string
  date: string
  moment?: string
  positions: number
}

export interface CompletedEntry {
  at: number
  by: string
  doc?: CompletedSummary
  role?: CompletionRole
  /** The account that finished it; marks of other accounts on this computer are not shown. */
  account?: string
  /** The finish time the completion carried: a finish of the document again is the same finish. */
  finishedAt?: number
}

export function summaryOf(document: StockDocument): CompletedSummary {
  return {
    type: document.type,
    number: document.number,
    counterparty: document.counterparty,
    date: document.date,
    moment: document.moment,
    positions: document.totalPositions,
  }
}

function readEntry(value: unknown): CompletedEntry | null {
  // Earlier versions kept only the time.
  if (typeof value === 'number') return Number.isFinite(value) ? { at: value, by: '' } : null
  if (!isRecord(value)) return null
  const at = own(value, 'at')
  if (typeof at !== 'number' || !Number.isFinite(at)) return null
  const by = own(value, 'by')
  const entry: CompletedEntry = { at, by: typeof by === 'string' ? by : '' }
  const doc = own(value, 'doc')
  if (isRecord(doc)) entry.doc = doc as unknown as CompletedSummary
  const role = own(value, 'role')
  if (role === 'collector' || role === 'checker') entry.role = role
  const account = own(value, 'account')
  if (typeof account === 'string') entry.account = account
  const finishedAt = own(value, 'finishedAt')
  if (typeof finishedAt === 'number' && Number.isFinite(finishedAt)) entry.finishedAt = finishedAt
  return entry
}

/** Every unexpired entry of every account, as stored. */
export function readAllCompleted(now = Date.now()): Map<string, CompletedEntry> {
  const entries = new Map<string, CompletedEntry>()
  let stored: unknown
  try {
    stored = JSON.parse(workStorage().getItem(COMPLETED_KEY) ?? 'null')
  } catch {
    return entries
  }
  if (!isRecord(stored)) return entries
  for (const id of Object.keys(stored)) {
    const entry = readEntry(stored[id])
    if (entry && now - entry.at < COMPLETED_LIFETIME_MS) entries.set(id, entry)
  }
  return entries
}

function belongsHere(entry: CompletedEntry, account: string): boolean {
  return entry.account === undefined || entry.account === account
}

/** The current account's unexpired entries. */
export function completedMap(now = Date.now()): Map<string, CompletedEntry> {
  const account = currentAccountKey()
  const mine = new Map<string, CompletedEntry>()
  for (const [id, entry] of readAllCompleted(now)) if (belongsHere(entry, account)) mine.set(id, entry)
  return mine
}

export function completedIds(now = Date.now()): Set<string> {
  return new Set(completedMap(now).keys())
}

// The durable copy is what survives a crash of the program: where it holds
// the marks, they are the last ones written; localStorage may have lost them.
export const completedKeeper = keeper({
  tag: '[completedDocs]',
  what: 'отметки о завершении',
  key: COMPLETED_KEY,
  winner: (_, copy) => (copy === undefined ? undefined : JSON.stringify(copy)),
})

/** Resolves true once the marks are durable, false where they could not be made so. */
export function writeAllCompleted(entries: Map<string, CompletedEntry>): Promise<boolean> {
  const plain = Object.fromEntries(entries)
  return completedKeeper.write(COMPLETED_KEY, JSON.stringify(plain), plain)
}

/** Records a finished document; true once the mark is durable. */
export function markCompleted(
  documentId: string,
  by = '',
  summary?: CompletedSummary,
  role?: CompletionRole,
  finishedAt?: number,
): Promise<boolean> {
  if (!documentId) return Promise.resolve(true)
  const entries = readAllCompleted()
  const entry: CompletedEntry = { at: Date.now(), by: by.trim(), account: currentAccountKey() }
  if (summary) entry.doc = summary
  if (role) entry.role = role
  if (finishedAt !== undefined) entry.finishedAt = finishedAt
  entries.set(documentId, entry)
  return writeAllCompleted(entries)
}

export function unmarkCompleted(documentId: string): Promise<boolean> {
  const entries = readAllCompleted()
  if (!entries.delete(documentId)) return Promise.resolve(true)
  return writeAllCompleted(entries)
}
