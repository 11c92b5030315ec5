// The stand-in CryptoPro tools as the program tests give them to the host: a
// fresh test PKI in the private home and a log of every tool run.
import { execFileSync } from 'node:child_process'
import { existsSync, readFileSync } from 'node:fs'
import { join } from 'node:path'

const STANDINS = new URL('../../../testing/cryptopro/', import.meta.url).pathname

/** Makes the PKI; `env` lets the host find the tools, their store and their log. */
export function cryptoTools(home) {
  const pki = join(home.home, 'pki')
  const toolLog = join(home.home, 'tool-runs.log')
  execFileSync(join(STANDINS, 'make-pki'), [pki], { stdio: 'pipe' })
  return {
    /** The folder the tools are in, as a worker would type it. */
    dir: STANDINS,
    pki,
    env: { VN_CP_HOME: STANDINS, VN_CP_PKI: pki, VN_CP_LOG: toolLog },
    /** The SHA-1 thumbprint of a certificate of the PKI, in lower case. */
    thumbprintOf: (id) =>
      execFileSync('openssl', [
        'x509',
        '-in',
        join(pki, 'certs', `${id}.pem`),
        '-noout',
        '-fingerprint',
        '-sha1',
      ])
        .toString()
        .replace(/.*=/, '')
        .replaceAll(':', '')
        .trim()
        .toLowerCase(),
    /** The tool runs that made a signature. */
    signingRuns: () =>
      existsSync(toolLog)
        ? readFileSync(toolLog, 'utf8')
            .split('\n')
            .filter((line) => /\t-(sign|sfsign)\b/.test(line))
        : [],
  }
}
