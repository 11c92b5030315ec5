// The typed document-check rules, read from the service's flat app settings
// written in the inventory system's vocabulary: lists of entity names and
// keys made of an entity name and a suffix.
import { own } from '../wire/fields'
import { choiceOf, flagOf, plainObject, stringsOf, textOf, type FlatSettings } from './flatSettings'
import { MS_DOC_TYPES, type MsDocType } from '../documents/msDocTypes'

export type CheckMode = 'soft' | 'strict' | 'halfstrict'
export type CellsSort = 'asc' | 'desc' | ''
export type StockDisplay = 'cell' | 'warehouse' | 'both' | ''
export type BoundType = 'demand' | 'move'

export interface TypeCheckRules {
  active: boolean
  triggerApplicable: boolean
  triggerStateIds: string[]
  mode: CheckMode
  markingMode: CheckMode
  fastOpen: boolean
  fastClose: boolean
  dropCheck: boolean
  updateApplicable: boolean
  dropCheckStateIds: string[]
  positiveStateId: string
  negativeStateId: string
  logAttributeId: string
  flagAttributeId: string
  dateAttributeId: string
  employeeAttributeId: string
  boundEntities: BoundType[]
}

export interface CheckRules {
  docs: Record<MsDocType, TypeCheckRules>
  isDivideBundle: boolean
  isWithSerialsOnly: boolean
  cellsDefaultSort: CellsSort
  cellsStockDisplay: StockDisplay
  workerEmployeeIds: string[]
  notWarehouseIds: string[]
  notChannelIds: string[]
  notProductGroupIds: string[]
  popupAttributeIds: string[]
  linkAttributeIds: string[]
}

type Flag = 'active' | 'triggerApplicable' | 'fastOpen' | 'fastClose' | 'dropCheck' | 'updateApplicable'

/** Lists whose members are the types a switch is on for. */
export const FLAG_LISTS: readonly (readonly [key: string, field: Flag])[] = [
  ['activeEntities', 'active'],
  ['triggerApplicableForEntities', 'triggerApplicable'],
  ['fastOpenEntities', 'fastOpen'],
  ['fastCloseEntities', 'fastClose'],
  ['dropCheckEntities', 'dropCheck'],
  ['updateIsApplicableForEntities', 'updateApplicable'],
]

/** Lists whose members are the types a mode is chosen for; the first list wins when both hold a type. */
export const MODE_LISTS: readonly (readonly [key: string, field: 'mode' | 'markingMode', mode: CheckMode])[] =
  [
    ['strictEntities', 'mode', 'strict'],
    ['halfstrictEntities', 'mode', 'halfstrict'],
    ['strictMarkingEntities', 'markingMode', 'strict'],
    ['halfstrictMarkingEntities', 'markingMode', 'halfstrict'],
  ]

export const ID_LIST_SUFFIXES = [
  ['TriggerStateIds', 'triggerStateIds'],
  ['DropCheckStateIds', 'dropCheckStateIds'],
] as const

export const SINGLE_ID_SUFFIXES = [
  ['PositiveStateId', 'positiveStateId'],
  ['NegativeStateId', 'negativeStateId'],
  ['LogAttributeId', 'logAttributeId'],
  ['FlagAttributeId', 'flagAttributeId'],
  ['DateAttributeId', 'dateAttributeId'],
  ['EmployeeAttributeId', 'employeeAttributeId'],
] as const

export const BOUND_KEY = 'customerorderBoundEntities'
export const BOUND_TYPES: readonly BoundType[] = ['demand', 'move']

export const SORTS = ['asc', 'desc'] as const
export const STOCK_DISPLAYS = ['cell', 'warehouse', 'both'] as const

export const ACCOUNT_ID_LISTS = [
  'workerEmployeeIds',
  'notWarehouseIds',
  'notChannelIds',
  'notProductGroupIds',
  'popupAttributeIds',
  'linkAttributeIds',
] as const

/** The customer order has no negative status: its key is neither read nor written. */
export function hasSingleId(type: MsDocType, suffix: string): boolean {
  return !(type === 'customerorder' && suffix === 'NegativeStateId')
}

export function boundEntitiesOf(value: unknown): BoundType[] {
  return stringsOf(value).filter((v): v is BoundType => (BOUND_TYPES as readonly string[]).includes(v))
}

function modeOf(raw: FlatSettings, type: MsDocType, field: 'mode' | 'markingMode'): CheckMode {
  for (const [key, f, mode] of MODE_LISTS) {
    if (f === field && stringsOf(own(raw, key)).includes(type)) return mode
  }
  return 'soft'
}

function typeRules(raw: FlatSettings, type: MsDocType): TypeCheckRules {
  const member = (key: string) => stringsOf(own(raw, key)).includes(type)
  const flags = Object.fromEntries(FLAG_LISTS.map(([key, field]) => [field, member(key)])) as Record<
    Flag,
    boolean
  >
  const single = (suffix: string) => (hasSingleId(type, suffix) ? textOf(own(raw, type + suffix)) : '')
  return {
    ...flags,
    triggerStateIds: stringsOf(own(raw, `${type}TriggerStateIds`)),
    mode: modeOf(raw, type, 'mode'),
    markingMode: modeOf(raw, type, 'markingMode'),
    dropCheckStateIds: stringsOf(own(raw, `${type}DropCheckStateIds`)),
    positiveStateId: single('PositiveStateId'),
    negativeStateId: single('NegativeStateId'),
    logAttributeId: single('LogAttributeId'),
    flagAttributeId: single('FlagAttributeId'),
    dateAttributeId: single('DateAttributeId'),
    employeeAttributeId: single('EmployeeAttributeId'),
    boundEntities: type === 'customerorder' ? boundEntitiesOf(own(raw, BOUND_KEY)) : [],
  }
}

export function checkRulesFromSettings(settings: unknown): CheckRules {
  const raw = plainObject(settings)
  const ids = Object.fromEntries(ACCOUNT_ID_LISTS.map((key) => [key, stringsOf(own(raw, key))])) as Record<
    (typeof ACCOUNT_ID_LISTS)[number],
    string[]
  >
  return {
    docs: Object.fromEntries(MS_DOC_TYPES.map((type) => [type, typeRules(raw, type)])) as Record<
      MsDocType,
      TypeCheckRules
    >,
    isDivideBundle: flagOf(own(raw, 'isDivideBundle')),
    isWithSerialsOnly: flagOf(own(raw, 'isWithSerialsOnly')),
    cellsDefaultSort: choiceOf(own(raw, 'cellsDefaultSort'), SORTS),
    cellsStockDisplay: choiceOf(own(raw, 'cellsStockDisplay'), STOCK_DISPLAYS),
    ...ids,
  }
}
