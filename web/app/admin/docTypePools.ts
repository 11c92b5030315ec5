// What the document settings screen offers for one document type, and how
// a type's share of the two account-wide field lists is read and edited.
import type { CheckRules } from './checkRules'
import { MS_DOC_TYPES, type MsDocType } from '../documents/msDocTypes'
import { popupAttributeTypes, refItemsOfTypes, type MsReference, type RefItem } from './reference'

export interface TypePools {
  statuses: RefItem[]
  attributes: RefItem[]
  /** Ids of the fields that may be shown in the check window. */
  popupPool: string[]
  /** Ids of the fields of type "link". */
  linkPool: string[]
}

export function typePools(reference: MsReference, type: MsDocType): TypePools {
  const attributes = reference.attributes?.[type] ?? []
  return {
    statuses: reference.states?.[type] ?? [],
    attributes,
    popupPool: refItemsOfTypes(attributes, popupAttributeTypes).map((item) => item.id),
    linkPool: refItemsOfTypes(attributes, ['link']).map((item) => item.id),
  }
}

export function popupShare(list: readonly string[], pool: readonly string[]): string[] {
  return list.filter((id) => pool.includes(id))
}

export function linkChoice(list: readonly string[], pool: readonly string[]): string {
  return list.find((id) => pool.includes(id)) ?? ''
}

/** The account-wide list with the type's share replaced by `chosen`; other types' ids stay in place. */
export function withPopupShare(
  list: readonly string[],
  pool: readonly string[],
  chosen: readonly string[],
): string[] {
  const kept = list.filter((id) => !pool.includes(id) || chosen.includes(id))
  return [...kept, ...chosen.filter((id) => !list.includes(id))]
}

/** Each type keeps at most one link field: the chosen one, in place when it was listed already. */
export function withLinkChoice(list: readonly string[], pool: readonly string[], chosen: string): string[] {
  const kept = list.filter((id) => !pool.includes(id) || id === chosen)
  return chosen && !kept.includes(chosen) ? [...kept, chosen] : kept
}

/** Listed field ids no type has any more; none until every type's fields are known. */
export function orphanFieldIds(rules: CheckRules, reference: MsReference): string[] {
  const lists = MS_DOC_TYPES.map((type) => reference.attributes?.[type])
  if (lists.some((items) => items === undefined)) return []
  const known = new Set(lists.flatMap((items) => items!.map((item) => item.id)))
  const orphans = [...rules.popupAttributeIds, ...rules.linkAttributeIds].filter((id) => !known.has(id))
  return [...new Set(orphans)]
}

export function withoutIds(rules: CheckRules, ids: readonly string[]): CheckRules {
  const gone = (id: string) => ids.includes(id)
  return {
    ...rules,
    popupAttributeIds: rules.popupAttributeIds.filter((id) => !gone(id)),
    linkAttributeIds: rules.linkAttributeIds.filter((id) => !gone(id)),
  }
}
