// The account's document-check rules as the service keeps them: one flat
// app-settings object in the inventory system's vocabulary, the connection
// flag, and the inventory system's reference lists that msReferenceGet serves.

const DOC_TYPES = ['customerorder', 'demand', 'move', 'salesreturn', 'supply', 'internalorder']
const PER_TYPE_KINDS = ['states', 'attributes', 'templates']
const FLAT_KINDS = ['employees', 'stores', 'channels', 'productFolders']

function perType(make) {
  return Object.fromEntries(DOC_TYPES.map((type) => [type, make(type)]))
}

export function defaultRules() {
  return {
    msConnected: true,
    /** False: the signed-in worker is not the account's administrator, saving is refused. */
    isAdmin: true,
    /** True: the inventory system asks to wait, reference requests are refused. */
    rateLimited: false,
    settings: {
      activeEntities: ['customerorder', 'demand', 'retaildemand'],
      strictEntities: ['demand'],
      halfstrictEntities: ['customerorder'],
      fastOpenEntities: ['customerorder'],
      customerorderPositiveStateId: 'co-state-2',
      demandPositiveStateId: 'de-state-2',
      demandNegativeStateId: 'de-state-3',
      customerorderBoundEntities: ['demand'],
      customerorderTriggerStateIds: ['co-state-1'],
      isDivideBundle: 1,
      cellsStockDisplay: 'both',
      workerEmployeeIds: ['emp-1'],
      webhookVersion: 3,
    },
    reference: {
      states: perType((type) => [
        { id: `${type.slice(0, 2)}-state-1`, name: 'Новый', color: 15106326, stateType: 'Regular' },
        { id: `${type.slice(0, 2)}-state-2`, name: 'Собран', color: 8825440, stateType: 'Successful' },
        { id: `${type.slice(0, 2)}-state-3`, name: 'Отменен', color: 15280409, stateType: 'Unsuccessful' },
      ]),
      attributes: perType((type) => [
        { id: `${type}-attr-comment`, name: 'Комментарий сборщика', type: 'text' },
        { id: `${type}-attr-checked`, name: 'Проверен', type: 'boolean' },
        { id: `${type}-attr-file`, name: 'Фото', type: 'file' },
      ]),
      templates: perType((type) => [{ id: `${type}-tpl-1`, name: 'Накладная' }]),
      employees: [
        { id: 'emp-1', name: 'Иван Петров' },
        { id: 'emp-2', name: 'Алёна Смирнова' },
      ],
      stores: [
        { id: 'store-1', name: 'Основной склад' },
        { id: 'store-2', name: 'Брак' },
      ],
      channels: [{ id: 'channel-1', name: 'Ozon' }],
      productFolders: [
        { id: 'folder-1', name: 'Посуда', pathName: 'Посуда' },
        { id: 'folder-2', name: 'Кружки', parentId: 'folder-1', pathName: 'Посуда/Кружки' },
      ],
    },
    fetchedAt: '2026-01-10T08:00:00.000Z',
    /** The account's switches accountOptionsGet/Save answer with; notes are the service's texts under them. */
    options: {
      assortmentSearch: true,
      photos: false,
      assortmentNightly: false,
      configured: true,
      notes: { assortmentSearch: 'Поиск по номенклатуре входит в ваш тариф' },
    },
    /** When the cache of answers about barcodes was last cleared (ISO), or null. */
    cacheClearedAt: null,
  }
}

const SWITCHES = ['assortmentSearch', 'photos', 'assortmentNightly']
const forbidden = () => [{ errorCode: 'forbidden', error: 'Только администратор аккаунта' }]

/** Exactly one known switch with a boolean; search switched off takes the nightly copy with it. */
function saveOption(rules, p) {
  const keys = Object.keys(p ?? {})
  if (keys.length !== 1 || !SWITCHES.includes(keys[0]) || typeof p[keys[0]] !== 'boolean')
    return { errorCode: 'invalid', error: 'one switch with true or false' }
  rules.options = { ...rules.options, [keys[0]]: p[keys[0]] }
  if (!rules.options.assortmentSearch) rules.options.assortmentNightly = false
  return structuredClone(rules.options)
}

function isPlainObject(value) {
  return value !== null && typeof value === 'object' && !Array.isArray(value)
}

function settingsAnswer(rules) {
  return { settings: structuredClone(rules.settings), msConnected: rules.msConnected }
}

function referenceAnswer(rules, p) {
  if (!rules.msConnected) return { errorCode: 'ms-not-connected', error: 'МойСклад не подключен' }
  if (rules.rateLimited)
    return { errorCode: 'ms-rate-limited', error: 'Слишком много запросов к МоемуСкладу' }
  const kinds = Array.isArray(p?.kinds) ? p.kinds : []
  const types = Array.isArray(p?.docTypes) ? p.docTypes.filter((t) => DOC_TYPES.includes(t)) : DOC_TYPES
  if (p?.refresh === true) rules.fetchedAt = new Date().toISOString()
  const answer = { fetchedAt: rules.fetchedAt }
  for (const kind of kinds) {
    if (PER_TYPE_KINDS.includes(kind)) {
      const lists = rules.reference[kind] ?? {}
      answer[kind] = Object.fromEntries(types.map((type) => [type, structuredClone(lists[type] ?? [])]))
    } else if (FLAT_KINDS.includes(kind)) {
      answer[kind] = structuredClone(rules.reference[kind] ?? [])
    }
  }
  return answer
}

/** The answer pages of a rules request, or null when the name is not one of them. */
export function rulesAnswer(rules, c, p) {
  switch (c) {
    case 'appSettingsGet':
      return [settingsAnswer(rules)]
    case 'appSettingsSave':
      if (!rules.isAdmin) return forbidden()
      if (!isPlainObject(p?.settings)) return [{ errorCode: 'invalid', error: 'settings must be an object' }]
      rules.settings = structuredClone(p.settings)
      return [settingsAnswer(rules)]
    case 'msReferenceGet':
      return [referenceAnswer(rules, p)]
    case 'accountOptionsGet':
      return [structuredClone(rules.options)]
    case 'accountOptionsSave':
      return rules.isAdmin ? [saveOption(rules, p)] : forbidden()
    case 'getBarcodeCacheInfo':
      return [rules.cacheClearedAt ? { clearedAt: rules.cacheClearedAt } : {}]
    case 'clearBarcodeCache':
      if (!rules.isAdmin) return forbidden()
      rules.cacheClearedAt = new Date().toISOString()
      return [{ clearedAt: rules.cacheClearedAt }]
    default:
      return null
  }
}
