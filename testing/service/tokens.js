// HS256 JSON Web Tokens signed with the stand-in's own secret (node's crypto only).
import { Buffer } from 'node:buffer'
import { createHmac, randomBytes, randomUUID, timingSafeEqual } from 'node:crypto'

const b64url = (data) => Buffer.from(data).toString('base64url')

export function newSecret() {
  return randomBytes(32)
}

export function signToken(secret, claims, lifetimeSeconds, now = Date.now()) {
  const iat = Math.floor(now / 1000)
  const body = { jti: randomUUID(), ...claims, iat, exp: iat + lifetimeSeconds }
  const head = b64url(JSON.stringify({ alg: 'HS256', typ: 'JWT' }))
  const payload = b64url(JSON.stringify(body))
  const signature = createHmac('sha256', secret).update(`${head}.${payload}`).digest('base64url')
  return `${head}.${payload}.${signature}`
}

/** The token's claims when its signature is ours and it has not expired; otherwise null. */
export function verifyToken(secret, token, now = Date.now()) {
  if (typeof token !== 'string') return null
  const parts = token.split('.')
  if (parts.length !== 3) return null
  const [head, payload, signature] = parts
  const expected = createHmac('sha256', secret).update(`${head}.${payload}`).digest()
  const given = Buffer.from(signature, 'base64url')
  if (given.length !== expected.length || !timingSafeEqual(given, expected)) return null
  let header
  let claims
  try {
    header = JSON.parse(Buffer.from(head, 'base64url').toString('utf8'))
    claims = JSON.parse(Buffer.from(payload, 'base64url').toString('utf8'))
  } catch {
    return null
  }
  if (header?.alg !== 'HS256' || claims === null || typeof claims !== 'object') return null
  if (typeof claims.exp !== 'number' || now >= claims.exp * 1000) return null
  return claims
}
