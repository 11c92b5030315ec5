// What the program tests start besides the program: a private cupsd with the
// test queues, and the stand-in service with a private home already signed
// in to it as a device.
import { execFileSync } from 'node:child_process'
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { startService } from '../../../testing/service/index.js'

const IDENTIFIER = 'com.dremholt.varnoket-mobile'
const CUPS = new URL('../../../testing/cups/', import.meta.url).pathname

/** A private cupsd whose state lives in a fresh temporary folder; `stop` ends it and removes the folder. */
export function startCups(name) {
  const state = mkdtempSync(join(tmpdir(), `varnoket-${name}-cups-`))
  try {
    execFileSync(join(CUPS, 'start-cupsd.sh'), [state], { stdio: 'pipe' })
  } catch (error) {
    rmSync(state, { recursive: true, force: true })
    throw error
  }
  const env = { CUPS_SERVER: join(state, 'cups.sock'), CUPS_SERVERROOT: join(state, 'etc') }
  return {
    env,
    /** Where the pass-through queue VnRaw writes what it printed. */
    rawOut: join(state, 'out', 'raw.pdf'),
    /** How many jobs VnRaw has finished. */
    completedJobs: () =>
      execFileSync('lpstat', ['-W', 'completed', '-o', 'VnRaw'], { env: { ...process.env, ...env } })
        .toString()
        .split('\n')
        .filter(Boolean).length,
    stop() {
      execFileSync(join(CUPS, 'stop-cupsd.sh'), [state], { stdio: 'pipe' })
      rmSync(state, { recursive: true, force: true })
    },
  }
}

/** The private home's data folder, made; with `settings` as the program's settings file when given. */
export function prepareData(home, settings) {
  const data = join(home.env.XDG_DATA_HOME, IDENTIFIER)
  mkdirSync(data, { recursive: true })
  if (settings) writeFileSync(join(data, '.settings.dat'), JSON.stringify(settings))
  return data
}

/**
 * Signs the private home in to the service as device `sub`, with `settings`
 * as the program's settings file when given. Returns the program's data folder.
 */
export function signIn(home, service, { sub, settings }) {
  const data = prepareData(home, settings)
  writeFileSync(join(data, 'credentials.dat'), JSON.stringify({ device_jwt: service.issueToken({ sub }) }))
  return data
}

/**
 * Starts the stand-in service, serving labels over TLS with `labelTls` when
 * given, and signs the home in to it. `env` is the program's environment for
 * reaching the service and its label host; `data` is the program's data folder.
 */
export async function signedInService(home, { sub, settings, labelTls }) {
  const service = await startService({ port: 0, labelTls })
  const data = signIn(home, service, { sub, settings })
  const env = { ...home.env, VARNOKET_SERVICE_URL: service.url, VARNOKET_WEB_HOST: service.url }
  if (labelTls)
    Object.assign(env, { VARNOKET_LABEL_HOST: service.labelHost, VARNOKET_TEST_CA_FILE: labelTls.ca })
  return { service, env, data }
}
