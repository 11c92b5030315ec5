// @vitest-environment node
// The stand-in service's signature check, which the end-to-end signing test
// relies on: it must accept only what the certificate asked for really signed.
import { execFileSync } from 'node:child_process'
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { verifySignature } from '../../../testing/service/signing.js'

const STANDINS = new URL('../../../testing/cryptopro/', import.meta.url).pathname
const DATA = 'Ab_9-'.repeat(8)
let dir: string
let pki: string

const thumbprintOf = (id: string) =>
  execFileSync('openssl', ['x509', '-in', join(pki, 'certs', `${id}.pem`), '-noout', '-fingerprint', '-sha1'])
    .toString()
    .replace(/.*=/, '')
    .replaceAll(':', '')
    .trim()

/** A CMS signature of the content by a store certificate, as base64. */
function sign(id: string, content: string, attached: boolean): string {
  const input = join(dir, 'in.bin')
  const out = join(dir, 'out.der')
  writeFileSync(input, content)
  // The store's keys are GOST keys, as the real ones are.
  const args = ['cms', '-engine', 'gost', '-sign', '-binary', '-md', 'md_gost12_256', '-in', input]
  args.push('-outform', 'DER', '-out', out)
  args.push('-signer', join(pki, 'certs', `${id}.pem`), '-inkey', join(pki, 'certs', `${id}.key`))
  if (attached) args.push('-nodetach')
  execFileSync('openssl', args, { stdio: 'pipe' })
  return execFileSync('base64', ['-w0', out]).toString()
}

beforeAll(() => {
  dir = mkdtempSync(join(tmpdir(), 'vn-standin-sig-'))
  pki = join(dir, 'pki')
  execFileSync(join(STANDINS, 'make-pki'), [pki], { stdio: 'pipe' })
})
afterAll(() => rmSync(dir, { recursive: true, force: true }))

describe('stand-in signature check', () => {
  const doc = Buffer.from('{"codes":["0104"]}').toString('base64')
  it.each([
    ['an attached signature of the string by the asked certificate', 'person', DATA, true, 'auth', true],
    ['a signature by the twin of the asked certificate', 'twin', DATA, true, 'auth', false],
    ['an attached signature of other data', 'person', `${DATA}x`, true, 'auth', false],
    ['a detached signature of the document', 'person', '{"codes":["0104"]}', false, 'document', true],
    ['a detached signature of another document', 'person', '{"codes":["0105"]}', false, 'document', false],
  ] as const)('%s', (_what, signer, content, attached, kind, verified) => {
    const request = {
      kind,
      thumbprint: thumbprintOf('person').toLowerCase(),
      data: DATA,
      documentBase64: doc,
    }
    expect(verifySignature(pki, request, sign(signer, content, attached)).verified).toBe(verified)
  })

  it('refuses bytes that are not a signature, and a certificate outside the store', () => {
    const request = { kind: 'auth' as const, thumbprint: thumbprintOf('person'), data: DATA }
    expect(verifySignature(pki, request, 'bm90IGEgc2lnbmF0dXJl').verified).toBe(false)
    expect(verifySignature(pki, { ...request, thumbprint: 'ab'.repeat(20) }, '').verified).toBe(false)
  })
})
