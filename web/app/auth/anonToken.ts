// The anonymous token a computer connects with before it is activated.
import { deployment, webOrigin } from '../config'
import { localAnswerer } from '../realtime/localAnswers'
import { insideShell } from '../shell/invoke'
import { hasJwtShape, isJwtExpired } from './jwt'

const CACHE_KEY = 'vn_anon_jwt'

/** Origin of the service's web host inside the host; the page's own origin in a browser. */
export function serverBaseUrl(): string {
  if (!insideShell()) return globalThis.location.origin
  return webOrigin(deployment.webHost)
}

function anonTokenUrl(): string {
  return insideShell() ? `${serverBaseUrl()}/get-token` : `${globalThis.location.origin}/proxy-app/get-token`
}

/** Asks the service for a new anonymous token; none on any failure. */
export async function fetchFreshAnonJwt(): Promise<string | null> {
  try {
    const answer = await fetch(anonTokenUrl(), { method: 'GET', cache: 'no-store' })
    if (!answer.ok) {
      console.warn('[auth] get-token: статус', answer.status)
      return null
    }
    const body: unknown = await answer.json()
    const token =
      body !== null && typeof body === 'object' ? (body as Record<string, unknown>).token : undefined
    if (typeof token === 'string') return token
    console.warn('[auth] get-token: в ответе нет токена')
    return null
  } catch (e) {
    console.warn('[auth] get-token не удался:', e)
    return null
  }
}

function readCache(): string | null {
  try {
    return globalThis.localStorage.getItem(CACHE_KEY)
  } catch {
    return null
  }
}

/** The cached token while it has not expired, else a fresh one (cached when it looks like a JWT). */
export async function fetchInitialJwt(): Promise<string | null> {
  // While the page answers itself (a demo) the service is never asked.
  if (localAnswerer()) return null
  const cached = readCache()
  if (cached && !isJwtExpired(cached)) return cached
  const token = await fetchFreshAnonJwt()
  if (token === null) return null
  if (hasJwtShape(token)) {
    try {
      globalThis.localStorage.setItem(CACHE_KEY, token)
    } catch {
      // Without a cache the next start asks the service again.
    }
  } else {
    // The length, never the text: a token is a secret even when malformed.
    console.warn('[auth] сервер вернул не JWT — не кешируем:', `длина ${token.length}`)
  }
  return token
}

export function clearAnonJwt(): void {
  try {
    globalThis.localStorage.removeItem(CACHE_KEY)
  } catch {
    // Nothing cached that could be removed.
  }
}
