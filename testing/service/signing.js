// The service's side of signing for the marking system: it asks the page to
// sign (an authorisation string when a token is requested, or a document),
// checks every signature it gets back with OpenSSL against the certificate
// it asked for, and keeps the account's token, stand, marking options and
// the place of activity each device reported.
import { execFileSync } from 'node:child_process'
import { X509Certificate, randomBytes, randomUUID } from 'node:crypto'
import { mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'

const AUTH_WAIT_MS = 50_000
const TOKEN_LIFETIME_MS = 10 * 3600 * 1000
const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i

function defaultState() {
  return {
    /** A store made by testing/cryptopro/make-pki: its CA and certificates check signatures. */
    pki: null,
    token: { hasToken: false, expireDate: null, inn: null, thumbprint: null },
    stand: 'prod',
    czSettings: { writeOff: false, checkMarks: true, organizationInn: '', thumbprint: '' },
    /** What reportWorkplace answers as the organisation's own place, when set. */
    organizationFiasId: null,
    workplaces: {},
    certificateReports: [],
    consents: [],
    diagnoses: {},
    requests: [],
    results: [],
  }
}

/** The certificate of the store with this SHA-1 thumbprint, as PEM, or null. */
function certificateOf(pki, thumbprint) {
  const dir = join(pki, 'certs')
  const want = String(thumbprint).toUpperCase()
  for (const name of readdirSync(dir).filter((n) => n.endsWith('.pem'))) {
    const pem = readFileSync(join(dir, name), 'utf8')
    if (new X509Certificate(pem).fingerprint.replaceAll(':', '') === want) return pem
  }
  return null
}

/**
 * Checks a CMS signature: it must verify against the store's CA, be made by
 * the certificate asked for, and carry the data inside (authorisation) or
 * sign the given document (detached).
 */
export function verifySignature(pki, request, signatureBase64) {
  if (!pki) return { verified: null, reason: 'no store to check against' }
  const wanted = certificateOf(pki, request.thumbprint)
  if (!wanted) return { verified: false, reason: 'the asked certificate is not in the store' }
  const dir = mkdtempSync(join(tmpdir(), 'vn-service-sig-'))
  try {
    writeFileSync(join(dir, 'sig.der'), Buffer.from(signatureBase64, 'base64'))
    // The stand-in tools sign with GOST keys, which OpenSSL reads through the gost engine.
    const args = [
      'cms',
      '-engine',
      'gost',
      '-verify',
      '-binary',
      '-inform',
      'DER',
      '-in',
      join(dir, 'sig.der'),
    ]
    args.push('-CAfile', join(pki, 'ca.pem'), '-purpose', 'any')
    args.push('-signer', join(dir, 'signer.pem'), '-out', join(dir, 'content.bin'))
    if (request.kind === 'document') {
      writeFileSync(join(dir, 'doc.bin'), Buffer.from(request.documentBase64, 'base64'))
      args.push('-content', join(dir, 'doc.bin'))
    }
    try {
      execFileSync('openssl', args, { stdio: 'pipe' })
    } catch (e) {
      return { verified: false, reason: String(e.stderr ?? e.message).trim() }
    }
    const signer = new X509Certificate(readFileSync(join(dir, 'signer.pem')))
    if (!signer.raw.equals(new X509Certificate(wanted).raw)) {
      return { verified: false, reason: 'signed by another certificate' }
    }
    if (request.kind === 'auth' && readFileSync(join(dir, 'content.bin'), 'utf8') !== request.data) {
      return { verified: false, reason: 'the signed data differs from the data asked for' }
    }
    return { verified: true, reason: null }
  } finally {
    rmSync(dir, { recursive: true, force: true })
  }
}

export function createSigningDesk(sockets) {
  let state = defaultState()
  /** requestId -> resolver of a czAuthCheck waiting for its signature. */
  const waiting = new Map()

  function ask(sockets, request) {
    const requestId = request.requestId ?? randomUUID()
    const entry = { ...request, requestId }
    state.requests.push(entry)
    const push =
      entry.kind === 'document'
        ? {
            c: 'signDocument.push',
            p: {
              requestId,
              documentBase64: entry.documentBase64,
              documentType: entry.documentType,
              thumbprint: entry.thumbprint,
            },
          }
        : { c: 'signAuthData.push', p: { requestId, data: entry.data, thumbprint: entry.thumbprint } }
    for (const socket of sockets) socket.emit('a', push)
    return requestId
  }

  function checked(request, signature) {
    try {
      return verifySignature(state.pki, request, signature)
    } catch (e) {
      return { verified: false, reason: String(e?.message ?? e) }
    }
  }

  function recordResult(p) {
    const request = state.requests.find((r) => r.requestId === p?.requestId)
    const result = {
      requestId: p?.requestId,
      signature: p?.signature,
      error: p?.error,
      known: Boolean(request),
      ...(request && typeof p?.signature === 'string'
        ? checked(request, p.signature)
        : { verified: null, reason: null }),
    }
    state.results.push(result)
    waiting.get(p?.requestId)?.(result)
    waiting.delete(p?.requestId)
  }

  async function authCheck(socket, p) {
    const thumbprint = typeof p?.thumbprint === 'string' ? p.thumbprint : ''
    const data = randomBytes(24).toString('base64url')
    const result = await new Promise((resolve) => {
      const requestId = ask([socket], { kind: 'auth', data, thumbprint })
      waiting.set(requestId, resolve)
      setTimeout(() => {
        if (waiting.delete(requestId)) resolve(null)
      }, AUTH_WAIT_MS).unref()
    })
    if (!result) return [{ ok: false, stage: 'sign', error: 'подпись не пришла' }]
    if (result.error) return [{ ok: false, stage: 'sign', error: result.error }]
    if (result.verified === false) return [{ ok: false, stage: 'signIn', error: result.reason }]
    const inn = typeof p?.inn === 'string' && p.inn ? p.inn : null
    const expireDate = new Date(Date.now() + TOKEN_LIFETIME_MS).toISOString()
    state.token = { hasToken: true, expireDate, inn, thumbprint }
    return [{ ok: true, token: randomUUID(), expireDate, inn }]
  }

  /**
   * The service's answer to a message of this part, or undefined for a
   * message it does not own; null means "owned, no answer".
   */
  function answer(socket, c, p) {
    switch (c) {
      case 'signResult':
        recordResult(p)
        return null
      case 'reportCertificates':
        state.certificateReports.push(structuredClone(p ?? {}))
        return null
      case 'cryptoConsent':
        state.consents.push(structuredClone(p ?? {}))
        return null
      case 'supportDiagnose.chunk': {
        const id = String(p?.requestId ?? '')
        ;(state.diagnoses[id] ??= []).push(structuredClone(p ?? {}))
        return null
      }
      case 'czTokenStatus':
        return [{ ...state.token, stand: state.stand }]
      case 'czAuthCheck':
        return authCheck(socket, p)
      case 'czSetStand':
        if (p?.stand !== 'prod' && p?.stand !== 'sandbox') return [{ ok: false, error: 'unknown stand' }]
        state.stand = p.stand
        // A token belongs to its stand.
        state.token = defaultState().token
        return [{ ok: true, stand: p.stand }]
      case 'czSettingsGet':
        return [{ ...state.czSettings }]
      case 'czSettingsSave':
        state.czSettings = {
          writeOff: p?.writeOff === true,
          checkMarks: p?.checkMarks === true,
          organizationInn: typeof p?.inn === 'string' ? p.inn : '',
          thumbprint: typeof p?.thumbprint === 'string' ? p.thumbprint : '',
        }
        return [{ ok: true }]
      case 'reportWorkplace': {
        const fiasId = typeof p?.fiasId === 'string' ? p.fiasId : ''
        if (!UUID.test(fiasId)) return [{ error: 'bad-fias' }]
        state.workplaces[String(p?.deviceId ?? '')] = fiasId
        return [{ ok: true, ...(state.organizationFiasId ? { fiasId: state.organizationFiasId } : {}) }]
      }
      default:
        return undefined
    }
  }

  return {
    answer,
    control: {
      /** Pushes a signing request to every page; answers its requestId. */
      requestSignature: (request) => ask(sockets(), request),
      configureSigning(change) {
        state = { ...state, ...structuredClone(change) }
      },
      signingState: () => structuredClone(state),
    },
    reset() {
      state = defaultState()
      for (const resolve of waiting.values()) resolve(null)
      waiting.clear()
    },
  }
}
