// The program of the kept-work tests: a private home signed in to the
// stand-in with a wedge scanner, started and stopped as a worker's machine
// would, and one stock document opened from the list.
import { mkdirSync, writeFileSync } from 'node:fs'
import { join } from 'node:path'
import { Driver, privateHome } from './webdriver.mjs'
import { focusWindow } from './wedge.mjs'
import { killProgram } from './processes.mjs'

const IDENTIFIER = 'com.dremholt.varnoket-mobile'
// The page's own storage: localStorage and IndexedDB.
export const WEB_STORES = ['localstorage', 'databases']

export const routeIs = (path) => `return location.hash === '#${path}'`

export function prepareHome(service) {
  const home = privateHome()
  Object.assign(home.env, {
    VARNOKET_SERVICE_URL: service.url,
    VARNOKET_WEB_HOST: service.url,
  })
  home.data = join(home.env.XDG_DATA_HOME, IDENTIFIER)
  mkdirSync(home.data, { recursive: true })
  writeFileSync(
    join(home.data, 'credentials.dat'),
    JSON.stringify({ device_jwt: service.issueToken({ sub: 'xvfb-worker' }) }),
  )
  writeFileSync(join(home.data, '.settings.dat'), JSON.stringify({ work: { scannerMode: 'wedge' } }))
  return home
}

export async function startProgram(home) {
  const driver = await Driver.start(home.env)
  await driver.newSession()
  await driver.waitFor(routeIs('/menu'), 30000)
  return driver
}

export async function openDocument(driver, id) {
  await driver.execute(`document.querySelector('[data-type="order"]').click()`)
  await driver.waitFor(`return !!document.querySelector('[data-test="doc-card"]')`, 30000)
  await driver.execute(`document.querySelector('[data-test="doc-card"]').click()`)
  await driver.waitFor(routeIs(`/documents/${id}`))
  await driver.waitFor(
    `return !!document.querySelector('[data-test="progress-line"]') && !document.querySelector('[data-test="loading"]')`,
    30000,
  )
  focusWindow(driver)
}

/** A program whose automation session died is ended by force. */
export async function stopProgram(driver) {
  await driver?.stop()
  if (driver?.programRunning()) killProgram(driver)
}
