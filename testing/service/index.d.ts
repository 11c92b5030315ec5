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
}

export interface Fixtures {
  pageSize: number
  documentLists: Record<string, Record<string, unknown>[]>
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
}

export interface StandInService {
  url: string
  port: number
  issueToken(options?: { sub?: string; kind?: string; lifetimeSeconds?: number }): string
  script(name: string, replies: ScriptedReply[]): void
  push(c: string, p?: Record<string, unknown>): void
  disconnect(): void
  setOffline(offline: boolean): void
  refuseHandshakes(options: { texts?: string[]; always?: string | null }): void
  /** The next GET /get-token requests get these answers in turn. */
  answerTokenRequests(answers: TokenAnswer[]): void
  configure(change: Partial<ServiceConfig>): void
  setFixtures(change: Partial<Fixtures>): void
  configureRules(change: Partial<RulesState>): void
  rules(): RulesState
  received(): ReceivedMessage[]
  handshakes(): Handshake[]
  reset(): void
  close(): Promise<void>
}

export function startService(options?: { port?: number; requireToken?: boolean }): Promise<StandInService>
export function signToken(
  secret: Uint8Array,
  claims: Record<string, unknown>,
  lifetimeSeconds: number,
  now?: number,
): string
export function verifyToken(secret: Uint8Array, token: unknown, now?: number): Record<string, unknown> | null
