// What this layer needs from the parts of the page around it (sign-in state,
// saved accounts, the credentials file, the router). They are handed in by
// `configureRealtime` at start-up; until then harmless defaults keep the
// layer usable on its own.
import { hookRegistry } from '../hooks/registry'

export interface RefreshedTokens {
  token: string
  refreshToken?: string
}

export interface LogoutTarget {
  route: string
  reconnect: 'account' | 'anon'
  deviceJwt?: string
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
}

const registry = hookRegistry('realtime', defaults)

export const hooks = registry.hooks
export const configureRealtime = registry.configure
export const resetRealtimeHooks = registry.reset
