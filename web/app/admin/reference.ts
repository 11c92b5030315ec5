// Reference data of the inventory system (statuses, additional fields, print
// templates, employees, warehouses, sales channels, product groups) and the
// helpers the pickers use on it.
import { TEXT_LIMITS, cutText } from '../wire/textBounds'
import type { MsDocType } from '../documents/msDocTypes'

export const PER_TYPE_KINDS = ['states', 'attributes', 'templates'] as const
export const FLAT_KINDS = ['employees', 'stores', 'channels', 'productFolders'] as const
/** Every kind, in the order a request names them. */
export const REFERENCE_KINDS = [...PER_TYPE_KINDS, ...FLAT_KINDS] as const

export type PerTypeKind = (typeof PER_TYPE_KINDS)[number]
export type FlatKind = (typeof FLAT_KINDS)[number]
export type ReferenceKind = (typeof REFERENCE_KINDS)[number]

export interface RefItem {
  id: string
  name: string
  color?: number
  stateType?: string
  /** The value type of an additional field. */
  type?: string
  parentId?: string
  /** The full path of a product group. */
  pathName?: string
}

/** A kind or a type's list that was never fetched is absent, which marks it missing. */
export type MsReference = {
  [K in PerTypeKind]?: Partial<Record<MsDocType, RefItem[]>>
} & {
  [K in FlatKind]?: RefItem[]
} & { fetchedAt?: string }

/** Additional-field types that may be shown in the check window. */
export const popupAttributeTypes = [
  'long',
  'double',
  'time',
  'boolean',
  'text',
  'string',
  'link',
  'employee',
] as const

function nonEmptyText(value: unknown): value is string {
  return typeof value === 'string' && value !== ''
}

function refItemOf(value: unknown): RefItem | null {
  if (value === null || typeof value !== 'object') return null
  const v = value as Record<string, unknown>
  if (!nonEmptyText(v.id)) return null
  const item: RefItem = {
    id: v.id,
    name: typeof v.name === 'string' ? cutText(v.name, TEXT_LIMITS.name) : '',
  }
  if (typeof v.color === 'number') item.color = v.color
  if (typeof v.stateType === 'string') item.stateType = v.stateType
  if (typeof v.type === 'string') item.type = v.type
  if (nonEmptyText(v.parentId)) item.parentId = v.parentId
  if (nonEmptyText(v.pathName)) item.pathName = cutText(v.pathName, TEXT_LIMITS.message)
  return item
}

/** The items of an answer's list; entries without an id are dropped, a missing list is empty. */
export function refItemsOf(value: unknown): RefItem[] {
  return Array.isArray(value) ? value.map(refItemOf).filter((item) => item !== null) : []
}

export function refDisplayName(item: RefItem): string {
  return item.pathName?.trim() || item.name.trim() || 'Без названия'
}

export function refItemsOfTypes(items: readonly RefItem[], types: readonly string[]): RefItem[] {
  return items.filter((item) => item.type !== undefined && types.includes(item.type))
}

/** Selected ids that no longer exist; none while the items themselves are unknown. */
export function orphanIds(selected: readonly string[], items: readonly RefItem[] | undefined): string[] {
  if (!items) return []
  const known = new Set(items.map((item) => item.id))
  return selected.filter((id) => !known.has(id))
}

function searchForm(text: string): string {
  return text.trim().toLowerCase().replaceAll('ё', 'е')
}

export function searchRefItems(items: readonly RefItem[], query: string): RefItem[] {
  const wanted = searchForm(query)
  if (!wanted) return [...items]
  return items.filter((item) => searchForm(refDisplayName(item)).includes(wanted))
}
