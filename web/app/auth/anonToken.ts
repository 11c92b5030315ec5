// The anonymous token a computer connects with before it is activated.
import { deployment, webOrigin } from '../config'
import { localAnswerer } from '../realtime/localAnswers'
import { insideShell } from '../shell/invoke'
import { fetchLimitedText } from '../wire/limitedFetch'
import { hasJwtShape, isJwtExpired } from './jwt'

const CACHE_KEY = 'vn_anon_jwt'

/** The service's anonymous tokens are a few hundred characters; the answer around one has no reason to be larger. */
const TOKEN_ANSWER_LIMITS = { maxBytes: 8 * 1024, timeoutMs: 10_000 }
/** A longer token is refused: it would be kept in the page's storage and sent on every connection. */
const MAX_TOKEN_LENGTH = 4 * 1024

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
    const answer = await fetchLimitedText(anonTokenUrl(), TOKEN_ANSWER_LIMITS, {
      method: 'GET',
      cache: 'no-store',
    })
    if (!answer.ok) {
      console.warn('[auth] get-token: статус', answer.status)
      return null
    }
    const body: unknown = JSON.parse(answer.text)
    const token =
      body !== null && typeof body === 'object' ? (body as Record<string, unknown>).token : undefined
    if (typeof token !== 'string') {
      console.warn('[auth] get-token: в ответе нет токена')
      return null
    }
    if (token.length > MAX_TOKEN_LENGTH) {
      console.warn(
        `[auth] токен длиннее ${MAX_TOKEN_LENGTH} символов — не берем и не кешируем:`,
        `длина ${token.length}`,
      )
      return null
    }
    return token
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
  if (cached && cached.length > MAX_TOKEN_LENGTH) {
    console.warn(
      `[auth] в кеше токен длиннее ${MAX_TOKEN_LENGTH} символов — удаляем:`,
      `длина ${cached.length}`,
    )
    clearAnonJwt()
  } else if (cached && !isJwtExpired(cached)) return cached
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
