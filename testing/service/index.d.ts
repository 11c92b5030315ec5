// Types of the stand-in service for the TypeScript tests that start it.

export interface ScriptedReply {
  /** One reply payload; ignored when pages are given. */
  payload?: Record<string, unknown>
  /** Several replies of the same name, sent in order. */
  pages?: Record<string, unknown>[]
  /** Answer under another name than the rule gives. */
  replyName?: string
  delayMs?: number
  /** Answer nothing this time. */
  drop?: boolean
  /** Send every page twice. */
  duplicate?: boolean
  /** Pages as JSON texts sent exactly as written, instead of pages or payload. */
  rawPages?: string[]
}

export interface ReceivedMessage {
  c: string
  p: Record<string, unknown>
  r?: number
}

export interface Handshake {
  kind: string | null
  sub: string | null
  refused: string | null
  /** Transport the handshake came in on. */
  transport: string
  /** When it came (ms since the epoch). */
  at: number
}

export interface Fixtures {
  pageSize: number
  /** Documents by type, as the lists name them; findDocument finds them too (inFilter true). */
  documentLists: Record<string, Record<string, unknown>[]>
  /** Documents findDocument finds whose status is not picked for collecting, with their stateName. */
  outsideFilter?: Record<string, Record<string, unknown>[]>
  /** Sent with every list page when set. */
  ozonConfigured?: boolean
  documents: Record<string, Record<string, unknown>[]>
}

export interface TokenAnswer {
  status?: number
  /** JSON body; none sends an empty body. */
  body?: unknown
}

export interface ServiceConfig {
  anonLifetimeSeconds: number
  deviceLifetimeSeconds: number
  refreshRefused: boolean
  /** Activation PINs ("1234-5678") that deviceAuth accepts. */
  activationPins: string[]
  /** The SMS code phoneCodeVerify accepts, and the length phoneCodeRequest names. */
  phoneCode: string
  phoneCodeLength: number
  /** Phones (eleven digits) that already belong to an account; others must choose one. */
  knownPhones: string[]
  /** workerAuth codes and the worker each signs in. */
  workerPins: Record<string, { workerId: string; workerName: string }>
  /** Fields deviceWhoAmI adds to its answer. */
  whoAmI: Record<string, unknown>
  /** Files of "/docs/download/desktop", by name. */
  versionFiles: Record<string, string>
  /** Milliseconds added to every answer. */
  latencyMs: number
}

export interface DeskPerson {
  id: string
  name: string
}

export interface DeskDocument {
  stage: 'new' | 'collecting' | 'collected' | 'checked'
  collector?: DeskPerson
  checker?: DeskPerson
  startedAt?: string
  releases?: { reason: string | null; auto: boolean }[]
}

/** The service's state of document work: roles, stages, settings, employees, questions. */
export interface Desk {
  worker: DeskPerson & {
    roles: string[]
    activeRole: string | null
    admin: boolean
  }
  rolesEnabled: boolean
  permissions: string[]
  controlSettings: Record<string, unknown>
  editQuantity: { roles: string[]; configured: boolean }
  stages: Record<string, DeskDocument>
  employees: { id: string; name: string; phone: string; roles: string[] }[]
  questions: Record<string, Record<string, unknown>[]>
}

/** A good of the service's assortment, as barcodeCheck finds it. */
export interface AssortmentItem {
  barcodes?: string[]
  name?: string
  article?: string
}

/** Our nine status names; checkMarks words each as the service does. */
export type MarkStatusName =
  | 'IN_CIRCULATION'
  | 'EMITTED'
  | 'APPLIED'
  | 'WITHDRAWN'
  | 'RETIRED'
  | 'DISAGGREGATED'
  | 'UNKNOWN'
  | 'NOT_CHECKED'
  | 'REJECTED'

/** How checkMarks answers a code: one of our statuses, or a whole result as the service sends it. */
export type MarkAnswer = MarkStatusName | Record<string, unknown>

export interface WithdrawTask {
  taskId: string
  question?: string
  message?: string
  documentId?: string
  documentNumber?: string
  /** "open" until confirmed, declined or closed by a notice (then its state). */
  state: string
  confirm?: boolean
}

/** A print point in the service's registry. */
export interface PrintPoint {
  printerId: string
  name: string
  comment: string
  format: { widthMm?: number; heightMm?: number }
  purpose?: string
  deviceId: string
  deviceName?: string
  /** Milliseconds since the epoch, or a date text. */
  lastSeenAt?: number | string
}

/** A file of the label host; the body is base64 or text. */
export interface LabelFile {
  status?: number
  base64?: string
  text?: string
  contentType?: string
  /** Wait this long before answering. */
  delayMs?: number
  /** A body of this many bytes (a PDF header, then zeros), made as it is sent. */
  streamBytes?: number
  /** With streamBytes: no declared length, the body sent in chunks. */
  chunked?: boolean
}

/** The account's rules as the service keeps them (appSettingsGet/Save, msReferenceGet). */
export interface RulesState {
  msConnected: boolean
  /** False refuses appSettingsSave with "forbidden". */
  isAdmin: boolean
  /** True refuses msReferenceGet with "ms-rate-limited". */
  rateLimited: boolean
  /** The flat app-settings object. */
  settings: Record<string, unknown>
  /** Lists by kind: states, attributes, templates by document type; employees, stores, channels, productFolders flat. */
  reference: Record<string, unknown>
  /** Sent with every reference answer; a refresh sets it to the current time. */
  fetchedAt: string
  /** The account's switches; accountOptionsSave (administrators only) changes one at a time. */
  options: {
    assortmentSearch: boolean
    photos: boolean
    assortmentNightly: boolean
    configured: boolean
    notes?: { assortmentSearch?: string; photos?: string }
  }
  /** When clearBarcodeCache last ran (ISO), or null. */
  cacheClearedAt: string | null
}

/** A signing request the service pushed to the pages. */
export interface SignRequest {
  kind: 'auth' | 'document'
  requestId?: string
  thumbprint: string
  data?: string
  documentBase64?: string
  documentType?: string
}

/** A signResult the service received, with the OpenSSL check of its signature. */
export interface SignResultRecord {
  requestId: unknown
  signature?: string
  error?: string
  /** The requestId is one the service asked for. */
  known: boolean
  /** null: no signature, or no store to check against. */
  verified: boolean | null
  reason: string | null
}

/** The service's side of signing for the marking system. */
export interface SigningState {
  /** Folder made by testing/cryptopro/make-pki; signatures are checked against it. */
  pki: string | null
  token: {
    hasToken: boolean
    expireDate: string | null
    inn: string | null
    thumbprint: string | null
  }
  stand: 'prod' | 'sandbox'
  czSettings: {
    writeOff: boolean
    checkMarks: boolean
    organizationInn: string
    thumbprint: string
  }
  organizationFiasId: string | null
  /** The FIAS code each device reported, by device id. */
  workplaces: Record<string, string>
  certificateReports: Record<string, unknown>[]
  consents: Record<string, unknown>[]
  /** Diagnosis chunks by requestId, in arrival order. */
  diagnoses: Record<string, Record<string, unknown>[]>
  requests: (SignRequest & { requestId: string })[]
  results: SignResultRecord[]
}

/** A good of the assortment download; updatedAt is stamped by the service when absent. */
export interface SyncGood {
  assortmentId: string
  name?: string
  code?: string
  article?: string
  barcodes?: string[]
  markable?: boolean
  updatedAt?: string
}

export interface AssortmentSyncChange {
  /** The whole assortment anew; goods left out count as removed. */
  items?: SyncGood[]
  /** Goods added or changed. */
  put?: SyncGood[]
  /** Ids taken out of the assortment. */
  remove?: string[]
  /** Made-up goods "<prefix>-000001"... with one barcode each. */
  generate?: { count: number; prefix?: string }
  /** How many next requests are answered "too-soon". */
  tooSoon?: number
  retryAfterSec?: number
  /** Goods per page at most (the page's own limit still applies). */
  pageSize?: number
}

export interface ScenarioPlanAction {
  type: string
  /** For an "answer" action: the question's label. */
  label?: string
  /** The action fails with this error text (once: a retry succeeds). */
  fail?: string
}

export interface ScenarioRunState {
  runId: string
  documentId: string
  event: string
  status: string
  actions: {
    idx: number
    type: string
    status: string
    attempts: number
    error?: string
  }[]
}

export interface ScenariosChange {
  /** Actions run after a completion, by event ("collected" without a checker role, "checked" for one). */
  plans?: Record<string, ScenarioPlanAction[]>
  /** Time between the steps of a run. */
  stepMs?: number
  /** False: the run's progress is only told through scenarioRunStatus. */
  pushes?: boolean
  /** True: runs stay "running". */
  stuck?: boolean
}

/** A device session: one per device token the service issued (or saw at a handshake). */
export interface DeviceSessionState {
  jti: string
  /** The employee the activation code was issued for; empty when unknown. */
  userId: string
  /** Seconds since the epoch. */
  createdAt: number
  /** Seconds since the epoch of the device's last message; null before any. */
  lastExchangeAt: number | string | null
  /** The computer name the device reported with its certificates. */
  name?: string
  model?: string
  printers?: unknown[]
  crypto?: { granted: boolean; at?: string | null }
  revoked: boolean
}

/** An employee an activation code can be issued for, as tsdEmployeeList answers it. */
export interface DeviceEmployee {
  id: string
  fullName?: string
  name?: string
  uid?: string
  email?: string
  phone?: string
}

export interface DevicesChange {
  /** Sessions added or changed by jti (any fields of DeviceSessionState). */
  sessions?: (Partial<DeviceSessionState> & { jti: string })[]
  employees?: DeviceEmployee[]
  /** Lifetime of the codes tsdGeneratePin issues (300 unless set). */
  pinTtlSec?: number
}

export interface StandInService {
  url: string
  port: number
  /** "127.0.0.1:PORT" of the HTTPS label host, or null when started without one. */
  labelHost: string | null
  issueToken(options?: { sub?: string; kind?: string; lifetimeSeconds?: number; jti?: string }): string
  script(name: string, replies: ScriptedReply[]): void
  /**
   * The next own answers of a name are computed and recorded as usual, then withheld or sent after delayMs;
   * with closeAfter the connection breaks once that answer is sent (the page reconnects).
   */
  timeAnswers(name: string, timings: { withhold?: boolean; delayMs?: number; closeAfter?: boolean }[]): void
  /** Drops the scripted replies and answer timings of a name not used yet. */
  unscript(name: string): void
  push(c: string, p?: Record<string, unknown>): void
  disconnect(): void
  /**
   * Ends every connection from the service's side, as a graceful shutdown does; the client must connect again
   * itself. With `always` true each later connection is also ended right after its handshake, until false.
   */
  endConnections(options?: { always?: boolean }): void
  setOffline(offline: boolean): void
  refuseHandshakes(options: { texts?: string[]; always?: string | null }): void
  /** The next GET /get-token requests get these answers in turn, then every one gets `always` until a call without it. */
  answerTokenRequests(answers: TokenAnswer[], options?: { always?: TokenAnswer | null }): void
  configure(change: Partial<ServiceConfig>): void
  setFixtures(change: Partial<Fixtures>): void
  /** Changes the state of document work; worker and controlSettings are merged field by field. */
  desk(
    change: Partial<Omit<Desk, 'worker'>> & {
      worker?: Partial<Desk['worker']>
    },
  ): void
  deskState(): Desk
  /** Replaces the goods barcodeCheck answers from. */
  assortment(change: { items: AssortmentItem[] }): void
  assortmentState(): { items: AssortmentItem[] }
  /** How checkMarks answers codes; added to those set. defaultMark answers every other code. */
  marks(change: { marks?: Record<string, MarkAnswer>; defaultMark?: MarkAnswer }): void
  markingState(): {
    marks: Record<string, MarkAnswer>
    defaultMark: MarkAnswer
    tasks: Record<string, WithdrawTask>
  }
  /** Opens a withdrawal task and sends its czWithdrawAsk.push. */
  withdrawAsk(ask: Omit<WithdrawTask, 'state' | 'confirm'>): void
  /** Closes a task and sends czWithdrawNotice.push. */
  withdrawNotice(notice: { taskId: string; state: string; message?: string; documentId?: string }): void
  /** Changes the goods assortmentSync serves, and its too-soon answers. */
  assortmentSync(change: AssortmentSyncChange): void
  assortmentSyncState(): {
    items: Required<SyncGood>[]
    removals: { assortmentId: string; at: string }[]
    tooSoon: number
    retryAfterSec: number
    pageSize: number
  }
  /** Scenario runs started by completions; scenarioRunStatus, scenarioRetry, scenarioRun.push. */
  scenarios(change: ScenariosChange): void
  scenariosState(): Required<ScenariosChange> & {
    runs: ScenarioRunState[]
    settings: Record<string, unknown> | null
  }
  /** loseReplies: the next final completion pages are carried out, their answers lost. */
  completions(change: { loseReplies?: number }): void
  /**
   * Per document: finishes carried out (one per finish time), repeats answered
   * as the first time, the finish times carried out, and every completion page
   * received, answered or not.
   */
  completionsState(): {
    completed: Record<string, number>
    repeated: Record<string, number>
    finishes: Record<string, (number | null)[]>
    receipts: Record<string, number>
    loseReplies: number
  }
  positionEdits(change?: Record<string, never>): void
  /** Edits the service took (documentPositionQuantity, documentPositionDelete). */
  positionEditsState(): {
    edits: {
      documentId: string
      positionId: string
      quantity?: number
      reason?: string | null
      deleted?: boolean
    }[]
  }
  /** Reports computed from the work recorded in this run; the page size of workLogDocuments and the link limit (0: none). */
  reports(change: { pageSize?: number; linkLimit?: number }): void
  reportsState(): ReportsState
  /** Changes the Ozon side: shops, postings, not-ready label answers, product-label answers. */
  ozon(change: OzonChange): void
  ozonState(): Required<Omit<OzonChange, 'shops'>> & {
    shops: { clientId: string; title: string; apiKey: string }[]
    /** Document ids ozonShip shipped. */
    shipped: string[]
    /** Every ozonLabel payload. */
    labelAsked: Record<string, unknown>[]
  }
  /** Device sessions, employees and the codes' lifetime (tsdSessionList, tsdRevokeSession, tsdEmployeeList, tsdGeneratePin). */
  devices(change: DevicesChange): void
  devicesState(): {
    sessions: DeviceSessionState[]
    employees: DeviceEmployee[]
    pins: {
      pin: string
      employeeId: string
      expiresAt: number
      usedAt: number | null
    }[]
    pinTtlSec: number
  }
  printPoints(): PrintPoint[]
  setPrintPoints(points: PrintPoint[]): void
  /** Files the label host serves, by path; added to those already set. */
  setLabels(files: Record<string, LabelFile>): void
  /** Every request the label host received. */
  labelRequests(): { method: string; path: string }[]
  configureRules(change: Partial<RulesState>): void
  rules(): RulesState
  /** Pushes a signing request to every page; answers its requestId. */
  requestSignature(request: SignRequest): string
  configureSigning(change: Partial<SigningState>): void
  signingState(): SigningState
  received(): ReceivedMessage[]
  handshakes(): Handshake[]
  /** Every opening request refused while offline: one try of a page to connect. */
  offlineRefusals(): { at: number }[]
  /** Every GET /get-token and the status it was answered with. */
  tokenRequests(): { at: number; status: number }[]
  reset(): void
  close(): Promise<void>
}

export interface WorkRecord {
  event: 'start' | 'release' | 'complete' | 'edit'
  documentId: string
  type: string
  employee: DeskPerson
  /** Milliseconds since the epoch. */
  at: number
  /** Completions only. */
  role?: 'collector' | 'checker'
  seconds?: number
  positions?: number
  units?: number
  scans?: number
  shortfalls?: number
  discrepancies?: number
}

export interface ReportsState {
  pageSize: number
  linkLimit: number
  work: WorkRecord[]
  /** Corrections by "employeeId|date". */
  shiftEdits: Record<
    string,
    {
      employeeId: string
      date: string
      start: string
      end: string
      note: string
    }
  >
  links: {
    id: string
    token: string
    name: string
    report: string
    days: number
    format: 'xlsx' | 'csv'
    createdAt: string
    lastBuiltAt: string
  }[]
  exports: { report: string; from: string; to: string; url: string }[]
}

export interface OzonPosting {
  postingNumber: string
  clientId: string
  /** Ozon's status: "awaiting_packaging" is waiting for assembly, "awaiting_deliver" shipped. */
  status: string
  labelUrl?: string
  date?: string
  totalPositions?: number
}

export interface OzonChange {
  /** Connected shops; none answers configured false and "no-integration". */
  shops?: { clientId: string; title?: string; apiKey?: string }[]
  postings?: OzonPosting[]
  /** Api keys Ozon refuses. */
  refusedKeys?: string[]
  /** How many of the next ozonLabel requests get "label-not-ready", and the wait they name. */
  labelNotReady?: number
  retryAfterSec?: number
  /** The print point named with every label. */
  printerId?: string | null
  /** ozonProductLabel answers by sku; other skus get a label. */
  productLabels?: Record<string, Record<string, unknown>>
}

/** A one-page label PDF. */
export function labelPdf(): Uint8Array

export function startService(options?: {
  port?: number
  requireToken?: boolean
  /** Starts the HTTPS label host with this key and certificate. */
  labelTls?: { key: Uint8Array | string; cert: Uint8Array | string } | null
  /** Signs and checks tokens with this key (a fresh one when absent), so a restart can accept the tokens it issued. */
  secret?: Uint8Array
}): Promise<StandInService>
/** Makes a test certificate authority and a server certificate for 127.0.0.1 in the folder. */
export function makeTestPki(dir: string): {
  ca: string
  key: Uint8Array
  cert: Uint8Array
}
export function signToken(
  secret: Uint8Array,
  claims: Record<string, unknown>,
  lifetimeSeconds: number,
  now?: number,
): string
export function verifyToken(secret: Uint8Array, token: unknown, now?: number): Record<string, unknown> | null
