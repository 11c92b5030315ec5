// The one list of every message name the page exchanges with the service.
// Every request, message and push of the application is looked up here; no
// other module spells a wire name or a reply name.

export type EntryKind = 'request' | 'paged' | 'message' | 'push'

/** Payload keys in the order they are sent; "name?" is sent only when it has a value. */
export type KeyList = readonly string[]

export interface CatalogueEntry {
  readonly kind: EntryKind
  /** Name of the answer, or null when nothing answers it. */
  readonly reply: string | null
  /** Time limit of the wait in milliseconds, or null without a wait. */
  readonly limitMs: number | null
  /** Keys as the application builds them, or 'record' when the caller's record goes unchanged. */
  readonly keys: KeyList | 'record'
  /** Limit of the first page of a paged answer when it differs from the others. */
  readonly firstPageLimitMs?: number
}

const s = 1000

function req<K extends 'request' | 'paged', const Keys extends KeyList | 'record'>(
  kind: K,
  name: string,
  limitS: number,
  keys: Keys,
) {
  return { kind, reply: `${name}.result`, limitMs: limitS * s, keys } as const
}
function message<const Keys extends KeyList | 'record'>(keys: Keys) {
  return { kind: 'message', reply: null, limitMs: null, keys } as const
}
function push<const Keys extends KeyList | 'record' = readonly []>(keys: Keys = [] as unknown as Keys) {
  return { kind: 'push', reply: null, limitMs: null, keys } as const
}

export const catalogue = {
  // Sign-in, identity and support
  deviceAuth: req('request', 'deviceAuth', 25, ['pin']),
  phoneCodeRequest: req('request', 'phoneCodeRequest', 120, ['phone']),
  phoneCodeVerify: req('request', 'phoneCodeVerify', 25, ['phone', 'code']),
  phoneMoyskladConnect: req('request', 'phoneMoyskladConnect', 30, ['registrationToken', 'msToken']),
  phoneStandaloneConnect: req('request', 'phoneStandaloneConnect', 30, ['registrationToken', 'name?']),
  workerAuth: { kind: 'request', reply: 'workerAuthEnd', limitMs: 5 * s, keys: ['method', 'code'] },
  userPinAuth: message(['success']),
  refreshDeviceJwt: { kind: 'request', reply: 'refreshDeviceJwtEnd', limitMs: 10 * s, keys: [] },
  deviceWhoAmI: req('request', 'deviceWhoAmI', 10, []),
  deviceLogout: req('request', 'deviceLogout', 10, []),
  'tsdPing.push': push(['replyTo']),
  tsdPing: message(['replyTo', 'deviceId', 'userAgent']),
  'tsdForceLogout.push': push(),
  claimSupportCode: message(['code', 'deviceId', 'deviceCode']),
  'claimSupportCode.result': push(['code', 'error']),

  // Documents and the workplace
  getDocumentList: {
    kind: 'paged',
    reply: 'documentList.result',
    limitMs: 15 * s,
    firstPageLimitMs: 5 * s,
    keys: ['type', 'pages', 'stage?', 'offset?', 'maxPages?', 'source?'],
  },
  findDocument: req('request', 'findDocument', 15, ['type', 'number']),
  subscribeDocument: req('paged', 'subscribeDocument', 15, ['documentId', 'type']),
  completeDocument: req('request', 'completeDocument', 15, [
    'documentId',
    'type',
    'page',
    'final',
    'timeline',
    'withdraw?',
    'role?',
    'boxes?',
    'answers?',
    'items',
  ]),
  documentStart: req('request', 'documentStart', 15, ['documentId', 'type']),
  documentRelease: req('request', 'documentRelease', 15, ['documentId', 'type', 'reason?', 'auto?']),
  roleSelect: req('request', 'roleSelect', 15, ['roles']),
  roleSwitch: req('request', 'roleSwitch', 15, ['role']),
  finishQuestions: req('request', 'finishQuestions', 10, ['documentId', 'type', 'event']),
  documentPositionQuantity: req('request', 'documentPositionQuantity', 15, [
    'documentId',
    'type',
    'positionId',
    'quantity',
    'reason?',
    'confirmOver?',
  ]),
  documentPositionDelete: req('request', 'documentPositionDelete', 15, ['documentId', 'type', 'positionId']),
  barcodeCheck: req('request', 'barcodeCheck', 10, ['barcode']),
  assortmentSync: req('request', 'assortmentSync', 30, 'record'),
  scenarioRunStatus: req('request', 'scenarioRunStatus', 15, ['documentId']),
  scenarioRetry: req('request', 'scenarioRetry', 15, ['runId']),
  'scenarioRun.push': push('record'),

  // Administration and reports
  accountSettingsGet: req('request', 'accountSettingsGet', 15, ['blocks']),
  accountSettingsSet: req('request', 'accountSettingsSet', 15, 'record'),
  employeeList: req('request', 'employeeList', 15, []),
  employeeRoleSet: req('request', 'employeeRoleSet', 15, 'record'),
  appSettingsGet: req('request', 'appSettingsGet', 15, []),
  appSettingsSave: req('request', 'appSettingsSave', 15, ['settings']),
  accountOptionsGet: req('request', 'accountOptionsGet', 15, []),
  accountOptionsSave: req('request', 'accountOptionsSave', 15, 'record'),
  getBarcodeCacheInfo: req('request', 'getBarcodeCacheInfo', 15, []),
  clearBarcodeCache: req('request', 'clearBarcodeCache', 15, []),
  msReferenceGet: req('request', 'msReferenceGet', 30, ['kinds', 'docTypes?', 'refresh?']),
  tsdSessionList: req('request', 'tsdSessionList', 15, []),
  tsdRevokeSession: req('request', 'tsdRevokeSession', 15, ['jti']),
  tsdEmployeeList: req('request', 'tsdEmployeeList', 15, []),
  tsdGeneratePin: req('request', 'tsdGeneratePin', 15, ['employeeId']),
  workLogReport: req('request', 'workLogReport', 15, ['from', 'to']),
  workLogDocuments: req('request', 'workLogDocuments', 15, ['from', 'to', 'offset']),
  timesheetReport: req('request', 'timesheetReport', 15, ['from', 'to']),
  timesheetEdit: req('request', 'timesheetEdit', 15, ['employeeId', 'date', 'start', 'end', 'note']),
  reportExport: req('request', 'reportExport', 15, ['report', 'from', 'to']),
  reportLinkCreate: req('request', 'reportLinkCreate', 15, ['report', 'days', 'format', 'name?']),
  reportLinkGet: req('request', 'reportLinkGet', 15, []),
  reportLinkRevoke: req('request', 'reportLinkRevoke', 15, ['id']),

  // Ozon marketplace
  ozonPostings: req('request', 'ozonPostings', 30, 'record'),
  ozonLabel: req('request', 'ozonLabel', 30, ['postingNumber', 'clientId?', 'source?']),
  ozonShip: req('request', 'ozonShip', 45, ['documentId']),
  ozonProductLabel: req('request', 'ozonProductLabel', 30, ['documentId', 'sku']),
  ozonCredentialsList: req('request', 'ozonCredentialsList', 20, []),
  ozonCredentialsSave: req('request', 'ozonCredentialsSave', 45, ['clientId', 'apiKey', 'title?']),
  ozonCredentialsCheck: req('request', 'ozonCredentialsCheck', 45, ['clientId', 'apiKey?']),
  ozonCredentialsDelete: req('request', 'ozonCredentialsDelete', 20, ['clientId']),
  'labelReady.push': push('record'),

  // Printing
  printerRegister: req('request', 'printerRegister', 15, [
    'name',
    'comment',
    'format',
    'deviceId?',
    'deviceName?',
    'purpose',
  ]),
  printerList: req('request', 'printerList', 15, []),
  printerForget: req('request', 'printerForget', 15, ['printerId']),
  reportPrinters: message(['printers']),
  'printLabel.push': push(['jobId', 'printerId', 'documentId', 'labelUrl', 'copies']),
  printLabel: push(['jobId', 'printerId', 'documentId', 'labelUrl', 'copies']),
  'printLabel.progress': message(['jobId', 'printerId', 'documentId', 'stage', 'note']),
  'printLabel.result': message(['jobId', 'printerId', 'documentId', 'ok', 'error', 'errorCode']),

  // Signing and product marking
  'signAuthData.push': push(['requestId', 'data', 'thumbprint']),
  'signDocument.push': push(['requestId', 'documentBase64', 'documentType', 'thumbprint']),
  'requestCertificates.push': push(),
  signResult: message(['requestId', 'signature?', 'error?']),
  reportCertificates: message(['certificates', 'crypto?', 'deviceName?']),
  cryptoConsent: message(['thumbprint', 'inn', 'subject', 'granted', 'at']),
  'supportDiagnose.push': push(['requestId']),
  supportDiagnose: push(['requestId']),
  'supportDiagnose.chunk': message(['requestId', 'seq', 'total', 'text', 'error?']),
  checkMarks: message(['codes']),
  'checkMarks.result': push(['results']),
  czAuthCheck: req('request', 'czAuthCheck', 60, ['thumbprint', 'inn']),
  czTokenStatus: req('request', 'czTokenStatus', 10, []),
  czSetStand: req('request', 'czSetStand', 15, ['stand']),
  czSettingsGet: req('request', 'czSettingsGet', 15, []),
  czSettingsSave: req('request', 'czSettingsSave', 15, ['thumbprint', 'inn', 'writeOff', 'checkMarks']),
  reportWorkplace: req('request', 'reportWorkplace', 10, ['fiasId', 'deviceId']),
  'czWithdrawAsk.push': push(['taskId', 'question', 'message', 'documentId', 'documentNumber']),
  'czWithdrawNotice.push': push(['taskId', 'state', 'message', 'documentId']),
  czWithdrawConfirm: req('request', 'czWithdrawConfirm', 15, ['taskId', 'confirm']),
} as const satisfies Record<string, CatalogueEntry>

export type Catalogue = typeof catalogue
export type MessageName = keyof Catalogue
export type NameOfKind<K extends EntryKind> = {
  [N in MessageName]: Catalogue[N]['kind'] extends K ? N : never
}[MessageName]

/** Requests sent by `command`: one reply, a refusal in it thrown. */
export type RequestName = NameOfKind<'request'>
export type FireAndForgetName = NameOfKind<'message'>
export type PushName = NameOfKind<'push'>

type KeyName<K> = K extends `${infer Bare}?` ? Bare : K
type EntryKeys<N extends MessageName> = Catalogue[N]['keys']

/** The payload a caller may give for a name: only the listed keys, or any record. */
export type PayloadOf<N extends MessageName> =
  EntryKeys<N> extends readonly string[]
    ? { [K in EntryKeys<N>[number] as KeyName<K>]?: unknown }
    : Record<string, unknown>

export function entryOf(name: MessageName): CatalogueEntry {
  return catalogue[name]
}

/** Every name a request of the catalogue waits for. */
export const replyNames: ReadonlySet<string> = new Set(
  Object.values(catalogue as Record<string, CatalogueEntry>).flatMap((entry) =>
    entry.kind === 'request' || entry.kind === 'paged' ? [entry.reply ?? ''] : [],
  ),
)

/**
 * True when an optional key's value counts as given: a non-empty text, a
 * non-empty list or a boolean (false is an answer too: a "no" must reach the
 * service as a no, not as nothing). The few optional keys that carry a number
 * (an offset, a page count, boxes) count above 0, those that carry a record
 * when it is not empty.
 */
export function hasValue(value: unknown): boolean {
  if (typeof value === 'string' || Array.isArray(value)) return value.length > 0
  if (typeof value === 'boolean') return true
  if (typeof value === 'number') return Number.isFinite(value) && value > 0
  if (value !== null && typeof value === 'object') return Object.keys(value).length > 0
  return false
}

/**
 * Builds the wire payload of a name from the caller's values: keys in the
 * listed order, optional keys only when they have a value. A key the entry
 * does not list is a programming error and is refused loudly.
 */
export function buildPayload(
  name: MessageName,
  values: Record<string, unknown> = {},
): Record<string, unknown> {
  const keys = catalogue[name].keys
  if (keys === 'record') return { ...values }
  const known = new Set(keys.map((k) => k.replace(/\?$/, '')))
  for (const key of Object.keys(values)) {
    if (!known.has(key)) throw new Error(`payload key ${key} is not listed for ${name}`)
  }
  const out: Record<string, unknown> = {}
  for (const listed of keys) {
    const optional = listed.endsWith('?')
    const key = optional ? listed.slice(0, -1) : listed
    const value = values[key]
    if (optional ? hasValue(value) : value !== undefined) out[key] = value
  }
  return out
}

/** Every name under which a push is delivered to one handler. */
export const pushAliases: Readonly<Partial<Record<PushName, readonly PushName[]>>> = {
  'printLabel.push': ['printLabel.push', 'printLabel'],
  'supportDiagnose.push': ['supportDiagnose.push', 'supportDiagnose'],
}
