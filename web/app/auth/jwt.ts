// Reading the expiry of a JSON Web Token. Only the exp claim is read; the
// signature is the service's business.

function decodeBase64Url(part: string): string {
  const base64 = part.replace(/-/g, '+').replace(/_/g, '/')
  const padded = base64 + '='.repeat((4 - (base64.length % 4)) % 4)
  const raw = atob(padded)
  const bytes = new Uint8Array(raw.length)
  for (let i = 0; i < raw.length; i++) bytes[i] = raw.charCodeAt(i)
  return new TextDecoder('utf-8', { fatal: true }).decode(bytes)
}

/** Expiry in Unix milliseconds, or null for an empty token, "demo" or anything unreadable. */
export function jwtExpiresAt(token: string | null | undefined): number | null {
  if (!token || token === 'demo') return null
  try {
    const payload = token.split('.')[1]
    if (payload === undefined) return null
    const claims: unknown = JSON.parse(decodeBase64Url(payload))
    if (claims === null || typeof claims !== 'object') return null
    const exp = (claims as Record<string, unknown>).exp
    return typeof exp === 'number' && Number.isFinite(exp) ? exp * 1000 : null
  } catch {
    return null
  }
}

/** Expired at or past exp, and also when the expiry cannot be read. */
export function isJwtExpired(token: string | null | undefined, now = Date.now()): boolean {
  const expiresAt = jwtExpiresAt(token)
  return expiresAt === null || now >= expiresAt
}

/** Three dot-separated parts: the only shape worth keeping in a cache. */
export function hasJwtShape(token: string): boolean {
  return token.split('.').length === 3
}
