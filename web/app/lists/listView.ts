// Which documents the list shows and in which order: status filters or role
// tabs, documents finished here that the service no longer lists, the search
// and the sort. Pure functions; the screen keeps the order apart from the
// search so that a keystroke only filters.
import type { RoleState } from '../documents/roles'
import { completedInRole, showOnTab, stageTabs } from '../documents/stages'
import type { StockDocument } from '../documents/records'
import type { CompletedEntry } from '../documents/completedDocs'

export type SortKey = 'date-desc' | 'date-asc' | 'number-desc' | 'number-asc'

export const SORT_OPTIONS: readonly { key: SortKey; label: string }[] = [
  { key: 'date-desc', label: 'Сначала новые' },
  { key: 'date-asc', label: 'Сначала старые' },
  { key: 'number-desc', label: 'Номер ↓' },
  { key: 'number-asc', label: 'Номер ↑' },
]

export const STATUS_FILTERS: readonly ListChoice[] = [
  { id: 'all', label: 'Все', done: false },
  { id: 'pending', label: 'Не начаты', done: false },
  { id: 'in_progress', label: 'В процессе', done: false },
  { id: 'completed', label: 'Собраны', done: true },
]

export interface ListChoice {
  id: string
  label: string
  /** Shows documents finished here, newest finished first. */
  done: boolean
}

/** Status filters without roles, the role's tabs with them. */
export function listChoices(roles: RoleState): readonly ListChoice[] {
  return roles.enabled ? stageTabs(roles) : STATUS_FILTERS
}

const numberCollator = new Intl.Collator('ru', { numeric: true, sensitivity: 'base' })

const dateText = (d: StockDocument) => d.moment || d.date || ''

function byDate(a: StockDocument, b: StockDocument): number {
  const x = dateText(a)
  const y = dateText(b)
  if (x !== y) return x < y ? -1 : 1
  return numberCollator.compare(a.number, b.number)
}

const byNumber = (a: StockDocument, b: StockDocument) => numberCollator.compare(a.number, b.number)

export function sortDocuments(rows: readonly StockDocument[], key: SortKey): StockDocument[] {
  const sorted = [...rows]
  switch (key) {
    case 'date-asc':
      return sorted.sort(byDate)
    case 'number-asc':
      return sorted.sort(byNumber)
    case 'number-desc':
      return sorted.sort((a, b) => byNumber(b, a))
    default:
      return sorted.sort((a, b) => byDate(b, a))
  }
}

/** Finished here most recently first; documents without a mark of this device last. */
export function sortByCompletion(
  rows: readonly StockDocument[],
  completed: ReadonlyMap<string, CompletedEntry>,
): StockDocument[] {
  const at = (d: StockDocument) => completed.get(d.id)?.at ?? -Infinity
  return [...rows].sort((a, b) => at(b) - at(a))
}

/** Finished here, of this type, and no longer among the documents the service lists. */
export function goneDocuments(
  type: string,
  listed: readonly StockDocument[],
  completed: ReadonlyMap<string, CompletedEntry>,
): StockDocument[] {
  const ids = new Set(listed.map((d) => d.id))
  const gone: StockDocument[] = []
  for (const [id, entry] of completed) {
    const summary = entry.doc
    if (!summary || summary.type !== type || ids.has(id)) continue
    const row: StockDocument = {
      id,
      type: summary.type,
      number: summary.number,
      date: summary.date,
      counterparty: summary.counterparty,
      warehouse: '',
      status: 'completed',
      totalPositions: summary.positions,
      checkedPositions: summary.positions,
      products: [],
    }
    if (summary.moment !== undefined) row.moment = summary.moment
    gone.push(row)
  }
  return gone
}

export interface ListSelection {
  /** The store's documents of the selected type. */
  listed: readonly StockDocument[]
  gone: readonly StockDocument[]
  completed: Map<string, CompletedEntry>
  roles: RoleState
  choice: ListChoice
  sort: SortKey
}

function chosen(input: ListSelection): StockDocument[] {
  const { listed, gone, roles, choice } = input
  if (roles.enabled) {
    const tab = stageTabs(roles).find((t) => t.id === choice.id)
    if (!tab) return []
    const here = completedInRole(input.completed, roles)
    const rows = listed.filter((d) => showOnTab(d, tab, here))
    return tab.done ? [...rows, ...gone.filter((d) => here.has(d.id))] : rows
  }
  switch (choice.id) {
    case 'completed':
      return [...listed.filter((d) => d.status === 'completed'), ...gone]
    case 'all':
      return listed.filter((d) => d.status !== 'completed')
    default:
      return listed.filter((d) => d.status === choice.id)
  }
}

/** The rows of the filter or tab, in their order; the search narrows them further. */
export function orderedDocuments(input: ListSelection): StockDocument[] {
  const rows = chosen(input)
  return input.choice.done ? sortByCompletion(rows, input.completed) : sortDocuments(rows, input.sort)
}

/** Rows whose number or counterparty holds the trimmed text, case aside; the order is kept. */
export function searchDocuments(rows: readonly StockDocument[], text: string): readonly StockDocument[] {
  const needle = text.trim().toLowerCase()
  if (!needle) return rows
  return rows.filter(
    (d) => d.number.toLowerCase().includes(needle) || d.counterparty.toLowerCase().includes(needle),
  )
}

/** A document number as the search compares it: trimmed, without leading zeros. */
export function normaliseNumber(text: string): string {
  return text.trim().replace(/^0+/, '') || '0'
}

export function documentsNumbered(rows: readonly StockDocument[], text: string): StockDocument[] {
  const wanted = normaliseNumber(text)
  return rows.filter((d) => normaliseNumber(d.number) === wanted)
}

/** 1 to 40 characters after trimming, at least one digit, no whitespace. */
export function looksLikeDocumentNumber(text: string): boolean {
  const trimmed = text.trim()
  return trimmed.length >= 1 && trimmed.length <= 40 && /\d/.test(trimmed) && !/\s/.test(trimmed)
}
