// Writing the typed rules back into the flat app settings. Only keys whose
// meaning changed are rewritten; every other key, and every value this
// application reads in its own way (a 1 for a switch, a foreign entity name in
// a list), goes back to the service exactly as it came.
import { own } from '../wire/fields'
import {
  ACCOUNT_ID_LISTS,
  BOUND_KEY,
  FLAG_LISTS,
  ID_LIST_SUFFIXES,
  MODE_LISTS,
  SINGLE_ID_SUFFIXES,
  SORTS,
  STOCK_DISPLAYS,
  boundEntitiesOf,
  checkRulesFromSettings,
  hasSingleId,
  type CheckRules,
} from './checkRules'
import {
  choiceOf,
  deepEqual,
  flagOf,
  plainObject,
  sameList,
  stringsOf,
  textOf,
  type FlatSettings,
} from './flatSettings'
import { MS_DOC_TYPES, type MsDocType } from '../documents/msDocTypes'

/** Keeps the raw value when it reads as the model's value; otherwise writes the model's. */
function writeWhenChanged<T>(
  out: FlatSettings,
  key: string,
  read: (value: unknown) => T,
  want: T,
  same: (a: T, b: T) => boolean,
  written: unknown,
): void {
  if (!same(read(own(out, key)), want)) out[key] = written
}

/** `wanted` gives null where the list is to stay as it is for the type. */
function writeMembership(out: FlatSettings, key: string, wanted: (type: MsDocType) => boolean | null) {
  for (const type of MS_DOC_TYPES) {
    const members = stringsOf(own(out, key))
    const want = wanted(type)
    if (want === null || members.includes(type) === want) continue
    out[key] = want ? [...members, type] : members.filter((m) => m !== type)
  }
}

function writeIdList(out: FlatSettings, key: string, want: readonly string[], read = stringsOf) {
  writeWhenChanged<readonly string[]>(out, key, read, want, sameList, [...want])
}

const eq = <T>(a: T, b: T) => a === b

/** The object to send: a shallow copy of the raw settings with the changed keys rewritten. */
export function mergeCheckRules(model: CheckRules, settings: unknown): FlatSettings {
  const out: FlatSettings = { ...plainObject(settings) }
  const before = checkRulesFromSettings(out)
  for (const [key, field] of FLAG_LISTS) writeMembership(out, key, (type) => model.docs[type][field])
  // A type in both mode lists reads as strict; while its mode stays the same
  // neither list is touched for it.
  for (const [key, field, mode] of MODE_LISTS) {
    writeMembership(out, key, (type) =>
      model.docs[type][field] === before.docs[type][field] ? null : model.docs[type][field] === mode,
    )
  }
  for (const type of MS_DOC_TYPES) {
    const rules = model.docs[type]
    for (const [suffix, field] of ID_LIST_SUFFIXES) writeIdList(out, type + suffix, rules[field])
    for (const [suffix, field] of SINGLE_ID_SUFFIXES) {
      if (!hasSingleId(type, suffix)) continue
      writeWhenChanged(out, type + suffix, textOf, rules[field], eq, rules[field] || null)
    }
  }
  // Compared as read, so a foreign member of the list survives an unchanged save.
  writeIdList(out, BOUND_KEY, model.docs.customerorder.boundEntities, boundEntitiesOf)
  for (const key of ['isDivideBundle', 'isWithSerialsOnly'] as const) {
    writeWhenChanged(out, key, flagOf, model[key], eq, model[key])
  }
  writeWhenChanged(
    out,
    'cellsDefaultSort',
    (v) => choiceOf(v, SORTS),
    model.cellsDefaultSort,
    eq,
    model.cellsDefaultSort || null,
  )
  writeWhenChanged(
    out,
    'cellsStockDisplay',
    (v) => choiceOf(v, STOCK_DISPLAYS),
    model.cellsStockDisplay,
    eq,
    model.cellsStockDisplay || null,
  )
  for (const key of ACCOUNT_ID_LISTS) writeIdList(out, key, model[key])
  return out
}

/** True when saving the model would change what the service holds. */
export function isCheckRulesDirty(model: CheckRules, settings: unknown): boolean {
  const raw = plainObject(settings)
  return !deepEqual(mergeCheckRules(model, raw), raw)
}
