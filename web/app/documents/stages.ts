// The stages a document passes through with roles, the list tabs that
// group them, and the note a list card shows for each.
import type { CompletedEntry } from './completedDocs'
import type { DocumentStage, Person, StockDocument } from './records'
import type { RoleState } from './roles'

// The refusal texts name the stages too; one table serves both.
export { STAGE_NAMES } from '../realtime'

export const STAGE_TONES: Readonly<Record<DocumentStage, string>> = {
  new: 'new',
  collecting: 'work',
  collected: 'wait',
  checked: 'done',
}

export function effectiveStage(document: Pick<StockDocument, 'stage' | 'status'>): DocumentStage {
  if (document.stage) return document.stage
  return document.status === 'completed' ? 'checked' : 'new'
}

export interface StageTab {
  id: string
  label: string
  stages: DocumentStage[]
  done: boolean
}

const CHECKER_TABS: StageTab[] = [
  { id: 'to-check', label: 'На проверку', stages: ['collected'], done: false },
  { id: 'checked', label: 'Проверены', stages: ['checked'], done: true },
]
const COLLECTOR_TABS: StageTab[] = [
  { id: 'new', label: 'Новые', stages: ['new'], done: false },
  { id: 'collecting', label: 'В сборке', stages: ['collecting'], done: false },
  { id: 'collected', label: 'Собраны', stages: ['collected', 'checked'], done: true },
]
const ALL_TAB: StageTab = {
  id: 'all',
  label: 'Все',
  stages: ['new', 'collecting', 'collected', 'checked'],
  done: false,
}

export function stageTabs(s: RoleState): StageTab[] {
  const own = s.activeRole === 'checker' ? CHECKER_TABS : COLLECTOR_TABS
  return s.isAdmin ? [ALL_TAB, ...own] : own
}

/** Ids finished on this device in the worker's active role. */
export function completedInRole(entries: Map<string, CompletedEntry>, s: RoleState): Set<string> {
  const ids = new Set<string>()
  for (const [id, entry] of entries) {
    if (s.activeRole === null || entry.role === undefined || entry.role === s.activeRole) ids.add(id)
  }
  return ids
}

export function showOnTab(document: StockDocument, tab: StageTab, completedHere: Set<string>): boolean {
  if (tab.done && completedHere.has(document.id)) return true
  if (!tab.done && tab.id !== 'all' && completedHere.has(document.id)) return false
  return tab.stages.includes(effectiveStage(document))
}

function personName(person: Person | undefined): string {
  return typeof person?.name === 'string' ? person.name.trim() : ''
}

function clock(at: string | undefined): string {
  if (!at) return ''
  const time = new Date(at)
  if (Number.isNaN(time.getTime())) return ''
  const two = (n: number) => String(n).padStart(2, '0')
  return `${two(time.getHours())}:${two(time.getMinutes())}`
}

export function stageNote(document: StockDocument): string {
  switch (effectiveStage(document)) {
    case 'collecting': {
      const name = personName(document.collector)
      const time = clock(document.startedAt)
      return (name ? `Собирает ${name}` : 'Уже собирают') + (time ? ` с ${time}` : '')
    }
    case 'collected': {
      const name = personName(document.collector)
      return name ? `Ждет проверки · собрал ${name}` : 'Ждет проверки'
    }
    case 'checked': {
      const name = personName(document.checker)
      return name ? `Проверен · ${name}` : 'Проверен'
    }
    default:
      return 'Новый'
  }
}
