// The inventory system's lists a scenario picks from: document statuses,
// additional fields and print templates of each document kind.
import { MS_DOC_TYPES, type MsDocType } from '../documents/msDocTypes'
import { loadReference, refreshReference } from '../admin/referenceCache'
import type { MsReference, RefItem } from '../admin/reference'

export const SCENARIO_KINDS = ['states', 'attributes', 'templates'] as const
type ScenarioKind = (typeof SCENARIO_KINDS)[number]

export interface ScenarioRefItem {
  id: string
  name: string
  color?: number
  type?: string
}

export type ScenarioReference = Record<ScenarioKind, Partial<Record<MsDocType, ScenarioRefItem[]>>>

export const NO_REFERENCE_TEXT =
  'Статусы, поля и печатные формы из МоегоСклада не получены. Проверьте, что МойСклад подключен, и обновите списки.'
export const ORPHAN_TEXT = 'Выбрано раньше (в МоемСкладе не найдено)'
/** A value chosen by the service itself, never among the lists. */
const SPECIAL_ID = 'owner'

function isRgb(value: unknown): value is number {
  return typeof value === 'number' && Number.isInteger(value) && value >= 0 && value <= 0xffffff
}

function scenarioItem(item: RefItem): ScenarioRefItem {
  const read: ScenarioRefItem = { id: item.id, name: item.name || item.id }
  if (isRgb(item.color)) read.color = item.color
  if (item.type !== undefined) read.type = item.type
  return read
}

export function scenarioReferenceOf(reference: MsReference): ScenarioReference {
  const result: ScenarioReference = { states: {}, attributes: {}, templates: {} }
  for (const kind of SCENARIO_KINDS) {
    for (const type of MS_DOC_TYPES) {
      const items = reference[kind]?.[type]
      if (items && items.length > 0) result[kind][type] = items.map(scenarioItem)
    }
  }
  return result
}

/** A forced load asks the service again instead of using the page's cache. */
export async function loadScenarioReference(force = false): Promise<ScenarioReference> {
  const load = force ? refreshReference : loadReference
  return scenarioReferenceOf(await load(SCENARIO_KINDS))
}

export function hasStates(reference: ScenarioReference): boolean {
  return Object.keys(reference.states).length > 0
}

/** A chosen id the lists no longer hold; shown as ORPHAN_TEXT. */
export function isOrphan(items: readonly ScenarioRefItem[], id: string): boolean {
  return id !== '' && id !== SPECIAL_ID && !items.some((item) => item.id === id)
}
