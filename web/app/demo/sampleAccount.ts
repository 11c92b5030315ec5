// The demo account: its people, devices, marking settings, options, document
// rules and the inventory system's reference data. Fresh copies on every call.
import { MS_DOC_TYPES } from '../documents/msDocTypes'
import type { RoleEmployee } from '../documents/employees'

export interface DemoDevice {
  jti: string
  userId: string
  name: string
  /** How long ago the device signed in, in seconds. */
  ageSeconds: number
  printers: number
  signing: boolean
}

export interface DemoTsdEmployee {
  id: string
  fullName: string
  phone: string
  uid: string
}

export interface DemoCz {
  writeOff: boolean
  checkMarks: boolean
  organizationInn: string
  thumbprint: string
}

export interface DemoAccountOptions {
  assortmentSearch: boolean
  photos: boolean
  assortmentNightly: boolean
  configured: boolean
  notes: string[]
}

const PEOPLE = [
  { id: 'e1', name: 'Иванов Иван', phone: '79161234501', uid: 'ivanov' },
  { id: 'e2', name: 'Петрова Анна', phone: '79161234502', uid: 'petrova' },
  { id: 'e3', name: 'Сидоров Пётр', phone: '79161234503', uid: 'sidorov' },
] as const

export function sampleEmployees(): RoleEmployee[] {
  const roles: RoleEmployee['roles'][] = [['collector'], ['checker'], []]
  return PEOPLE.map(({ id, name, phone }, i) => ({ id, name, phone, roles: [...roles[i]!] }))
}

export function sampleDevices(): DemoDevice[] {
  return [
    { jti: 'dev-1', userId: 'e1', name: 'Urovo DT50', ageSeconds: 90, printers: 0, signing: false },
    {
      jti: 'dev-2',
      userId: 'e2',
      name: 'Телефон Samsung A54',
      ageSeconds: 3 * 3600,
      printers: 0,
      signing: false,
    },
    {
      jti: 'dev-3',
      userId: 'e3',
      name: 'Компьютер на складе',
      ageSeconds: 12 * 86400,
      printers: 2,
      signing: true,
    },
  ]
}

export function sampleTsdEmployees(): DemoTsdEmployee[] {
  return PEOPLE.map(({ id, name, phone, uid }) => ({ id, fullName: name, phone, uid }))
}

export function sampleCz(): DemoCz {
  return { writeOff: false, checkMarks: true, organizationInn: '7701234567', thumbprint: 'demo-thumbprint' }
}

export function sampleAccountOptions(): DemoAccountOptions {
  return { assortmentSearch: true, photos: false, assortmentNightly: false, configured: true, notes: [] }
}

const EMPTY_RULE_LISTS = [
  'halfstrictEntities',
  'halfstrictMarkingEntities',
  'updateIsApplicableForEntities',
  'fastOpenEntities',
  'fastCloseEntities',
  'dropCheckEntities',
  'notWarehouseIds',
  'notChannelIds',
  'notProductGroupIds',
  'popupAttributeIds',
  'linkAttributeIds',
  'workerEmployeeIds',
  'customerorderBoundEntities',
] as const

/** The service's document-rules record of the demo account. */
export function sampleAppSettings(): Record<string, unknown> {
  const settings: Record<string, unknown> = {
    isActive: true,
    activeEntities: ['demand', 'customerorder'],
    strictEntities: ['demand'],
    triggerApplicableForEntities: ['demand'],
    demandPositiveStateId: 'demand-st-checked',
    demandTriggerStateIds: ['demand-st-checked'],
    demandLogAttributeId: 'demand-attr-log',
    demandFlagAttributeId: 'demand-attr-gone',
    futureDemoField: 'не трогать',
    strictMarkingEntities: null,
    cellsDefaultSort: null,
    cellsStockDisplay: null,
    isDivideBundle: 0,
    isWithSerialsOnly: 0,
  }
  for (const key of EMPTY_RULE_LISTS) settings[key] = []
  return settings
}

const ATTRIBUTES: [suffix: string, name: string, type: string][] = [
  ['log', 'Результат проверки', 'string'],
  ['flag', 'Проверено', 'boolean'],
  ['date', 'Дата проверки', 'time'],
  ['who', 'Кто проверил', 'employee'],
  ['link', 'Ссылка на накладную', 'link'],
  ['note', 'Комментарий склада', 'text'],
]

/** The inventory system's reference data, as an msReferenceGet answer holds it. */
export function sampleReference(): Record<string, unknown> {
  const states: Record<string, unknown[]> = {}
  const attributes: Record<string, unknown[]> = {}
  const templates: Record<string, unknown[]> = {}
  for (const e of MS_DOC_TYPES) {
    states[e] = [
      { id: `${e}-st-new`, name: 'Новый', color: 15106326, stateType: 'Regular' },
      { id: `${e}-st-checked`, name: 'Проверено', color: 4361028, stateType: 'Successful' },
    ]
    attributes[e] = ATTRIBUTES.map(([suffix, name, type]) => ({ id: `${e}-attr-${suffix}`, name, type }))
    templates[e] = [{ id: `${e}-tpl`, name: 'Накладная' }]
  }
  return {
    states,
    attributes,
    templates,
    employees: PEOPLE.map(({ id, name }) => ({ id, name })),
    stores: [
      { id: 'w1', name: 'Основной склад' },
      { id: 'w2', name: 'Склад №2' },
    ],
    channels: [
      { id: 'c1', name: 'Интернет-магазин' },
      { id: 'c2', name: 'Розница' },
    ],
    productFolders: [
      { id: 'f1', name: 'Одежда', pathName: 'Одежда' },
      { id: 'f2', name: 'Обувь', parentId: 'f1', pathName: 'Одежда/Обувь' },
      { id: 'f3', name: 'Электроника', pathName: 'Электроника' },
    ],
    fetchedAt: '2026-10-10T12:00:00Z',
  }
}
