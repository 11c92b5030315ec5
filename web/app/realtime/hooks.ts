// What this layer needs from the parts of the page around it (sign-in state,
// saved accounts, the credentials file, the router, the document store and
// caches). They are handed in by `configureRealtime` at start-up; until then
// harmless defaults keep the layer usable on its own.

export interface RefreshedTokens {
  token: string
  refreshToken?: string
}

export interface LogoutTarget {
  route: string
  reconnect: 'account' | 'anon'
  deviceJwt?: string
}

export interface DocumentPatch {
  stage: string
  collector?: unknown
  checker?: unknown
  startedAt?: unknown
}

export interface RealtimeHooks {
  /** The service's realtime origin. */
  serviceUrl: string
  /** Device token held by the sign-in store; empty when none. */
  authDeviceToken(): string
  resetAuth(): void
  /** Clears the account whose local caches are in use. */
  forgetCurrentAccount(): void
  /** Sign-in store's token, else the credentials file's, else the newest saved account's. */
  currentDeviceToken(): Promise<string | null>
  findRefreshToken(deviceToken: string | null): Promise<string | null>
  storeRefreshedTokens(oldToken: string | null, tokens: RefreshedTokens): Promise<void>
  /** Deletes "device_jwt" and "refresh_token" from the credentials file. */
  deleteDeviceCredentials(): Promise<void>
  clearAnonJwt(): void
  fetchInitialJwt(): Promise<string | null>
  /** Removes the saved account holding this device token. */
  removeAccountByDeviceJwt(token: string): void
  /** Where to go after a sign-out, judged over the remaining saved accounts. */
  routeAfterLogout(): LogoutTarget
  replaceRoute(route: string): void
  deviceIdentity(): Promise<{ deviceId: string; userAgent: string }>
  /** Number of positions already held for a document (the cached copy when silent). */
  knownPositionCount(documentId: string, silent: boolean): number
  cachePositions(documentId: string, positions: unknown[]): void
  /** Applies a contents page's stage to the open document of that id. */
  updateCurrentDocument(documentId: string, patch: DocumentPatch): void
  setCurrentPositions(documentId: string, positions: unknown[]): void
}

const defaults: RealtimeHooks = {
  serviceUrl: '',
  authDeviceToken: () => '',
  resetAuth: () => {},
  forgetCurrentAccount: () => {},
  currentDeviceToken: async () => null,
  findRefreshToken: async () => null,
  storeRefreshedTokens: async () => {},
  deleteDeviceCredentials: async () => {},
  clearAnonJwt: () => {},
  fetchInitialJwt: async () => null,
  removeAccountByDeviceJwt: () => {},
  routeAfterLogout: () => ({ route: '/device-auth', reconnect: 'anon' }),
  replaceRoute: () => {},
  deviceIdentity: async () => ({ deviceId: '', userAgent: globalThis.navigator?.userAgent ?? '' }),
  knownPositionCount: () => 0,
  cachePositions: () => {},
  updateCurrentDocument: () => {},
  setCurrentPositions: () => {},
}

export const hooks: RealtimeHooks = { ...defaults }

export function configureRealtime(given: Partial<RealtimeHooks>): void {
  Object.assign(hooks, given)
}

/** Back to the defaults; for tests. */
export function resetRealtimeHooks(): void {
  for (const key of Object.keys(hooks) as (keyof RealtimeHooks)[]) delete hooks[key]
  Object.assign(hooks, defaults)
}
