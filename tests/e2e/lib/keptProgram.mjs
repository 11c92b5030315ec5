// The program of the kept-work tests: a private home signed in to the
// stand-in with a wedge scanner, started and stopped as a worker's machine
// would, and one stock document opened from the list.
import assert from 'node:assert/strict'
import { execFileSync } from 'node:child_process'
import { mkdirSync } from 'node:fs'
import { join } from 'node:path'
import { Driver, HANG_MS, privateHome, until } from './webdriver.mjs'
import { focusWindow, scanUntil } from './wedge.mjs'
import { killProgram } from './processes.mjs'
import { signIn } from './standInProgram.mjs'

// The page's own storage: localStorage and IndexedDB.
export const WEB_STORES = ['localstorage', 'databases']

export const routeIs = (path) => `return location.hash === '#${path}'`

export const CUP = '4600000000011'
/** The warning that the page cannot keep the work. */
export const FAILING = '[data-test="kept-work-failing"]'

/** The stand-in's documents: one order, o1, of a cup to scan `quantity` times. */
export function cupOrder(quantity) {
  const order = { id: 'o1', type: 'order', number: '00001', date: '2026-01-10T09:00:00', status: 'pending' }
  return {
    pageSize: 50,
    documentLists: { order: [order] },
    documents: { o1: [{ id: 'cup', name: 'Кружка', code: 'K-1', barcodes: [CUP], quantity }] },
  }
}

/** Waits until the open order's list shows the cups counted as `count` ("2/5"), once the workplace is up. */
export async function cupsCounted(driver, count) {
  await driver.waitFor(`return !!document.querySelector('[data-test="tab-list"]')`)
  await driver.execute(`document.querySelector('[data-test="tab-list"]').click()`)
  await driver.waitFor(`return document.querySelector('[data-test="row-count"]')?.innerText === '${count}'`)
}

/** Counts in `window.__warnings` every time the page puts the warning on screen. */
export function countWarnings(driver) {
  return driver.execute(`window.__warnings = 0
    new MutationObserver((changes) => {
      for (const c of changes) for (const n of c.addedNodes)
        if (n.matches?.('${FAILING}') || n.querySelector?.('${FAILING}')) window.__warnings++
    }).observe(document.body, { childList: true, subtree: true })`)
}

/** A wedge scanner unless another mode is given; none leaves the program's default. */
export function prepareHome(service, { scannerMode = 'wedge' } = {}) {
  const home = privateHome()
  Object.assign(home.env, {
    VARNOKET_SERVICE_URL: service.url,
    VARNOKET_WEB_HOST: service.url,
  })
  const settings = scannerMode ? { work: { scannerMode } } : undefined
  home.data = signIn(home, service, { sub: 'xvfb-worker', settings })
  return home
}

/** The page's storage folders mounted read-only; returns them for unmounting. */
export function mountStoresReadOnly(home) {
  const dirs = []
  for (const name of WEB_STORES) {
    const dir = join(home.data, name)
    mkdirSync(dir)
    execFileSync('mount', ['--bind', '-o', 'ro', dir, dir])
    dirs.push(dir)
  }
  return dirs
}

export async function startProgram(home) {
  const driver = await Driver.start(home.env)
  await driver.newSession()
  await driver.waitFor(routeIs('/menu'), 120000)
  return driver
}

export async function openDocument(driver, id) {
  await driver.execute(`document.querySelector('[data-type="order"]').click()`)
  await driver.waitFor(`return !!document.querySelector('[data-test="doc-card"]')`, 120000)
  await driver.execute(`document.querySelector('[data-test="doc-card"]').click()`)
  await driver.waitFor(routeIs(`/documents/${id}`))
  await driver.waitFor(
    `return !!document.querySelector('[data-test="progress-line"]') && !document.querySelector('[data-test="loading"]')`,
    120000,
  )
  focusWindow(driver)
}

/** A program whose automation session died is ended by force. */
export async function stopProgram(driver) {
  await driver?.stop()
  if (driver?.programRunning()) killProgram(driver)
}

/** Opens the order list from the menu and waits until its load has been answered. */
export async function openOrderList(driver, service, loadedMs = HANG_MS) {
  const asked = () => service.received().filter((m) => m.c === 'getDocumentList').length
  const before = asked()
  await driver.execute(`location.hash = '#/menu'`)
  await driver.waitFor(routeIs('/menu'))
  await driver.execute(`document.querySelector('[data-type="order"]').click()`)
  await until(() => asked() > before, 'the list asked for')
  await driver.waitFor(
    `return !!document.querySelector('[data-test="doc-card"]') && !document.querySelector('[data-test="list-progress"]')`,
    loadedMs,
  )
}

const CONFIRM = '[data-test="confirm-finish"] [data-test="finish-confirm"]'
const SAVED = '📦 Документ сохранен на устройстве и уйдет сам, как появится связь.'

/** In the open document: the cup scanned, the service gone, the document finished and told kept on the device. */
export async function finishCupOffline(driver, service) {
  await scanUntil(driver, CUP, '✅ Кружка (1/1)')
  service.setOffline(true)
  await driver.execute(`document.querySelector('[data-test="finish"]').click()`)
  await driver.waitFor(`return !!document.querySelector('${CONFIRM}')`)
  await driver.execute(`document.querySelector('${CONFIRM}').click()`)
  assert.equal(
    await driver.waitFor(`return document.querySelector('[data-test="queued-note"]')?.innerText`),
    SAVED,
  )
}
