// Scan progress in the real program when the page's storage fails under it:
// storage folders that cannot be written, the engine's network process
// (which keeps the page's storage) killed and restarted, and both web stores
// damaged on disk. What the worker is told must match what is kept.
import { after, before, describe } from 'node:test'
import assert from 'node:assert/strict'
import { execFileSync } from 'node:child_process'
import { readdirSync, rmSync, writeFileSync } from 'node:fs'
import { join } from 'node:path'
import { startService } from '../../testing/service/index.js'
import { sleep, untilSettled } from './lib/webdriver.mjs'
import { scanUntil, typeCode } from './lib/wedge.mjs'
import { killNetworkProcess, killProgram } from './lib/processes.mjs'
import {
  CUP,
  FAILING,
  WEB_STORES,
  countWarnings,
  cupOrder,
  mountStoresReadOnly,
  openDocument as openDocumentOf,
  prepareHome as prepareHomeFor,
  routeIs,
  startProgram,
  stopProgram,
} from './lib/keptProgram.mjs'
import { casesWithin } from './lib/cases.mjs'

const it = casesWithin(300_000)

const UNREADABLE = '[data-test="kept-work-unreadable"]'

describe('scan progress when the page storage fails', () => {
  let service

  before(async () => {
    service = await startService({ port: 0 })
    service.setFixtures(cupOrder(5))
  })
  after(async () => {
    await service?.close()
  })

  const prepareHome = () => prepareHomeFor(service)
  const openDocument = (driver) => openDocumentOf(driver, 'o1')

  /** The kill takes the engine's last delayed batch of localStorage; here it takes all of it. */
  async function killAndRestart(driver, home) {
    killProgram(driver)
    driver.proc.kill()
    rmSync(join(home.data, 'localstorage'), { recursive: true, force: true })
    await sleep(500)
    return startProgram(home)
  }

  /** The count shown once the kept progress had its time to come back. */
  async function keptCount(driver, expected) {
    await openDocument(driver)
    await driver.execute(`document.querySelector('[data-test="tab-list"]').click()`)
    const shown = `return document.querySelector('[data-test="row-count"]')?.innerText`
    await driver.waitFor(`${shown} === ${JSON.stringify(expected)}`).catch(() => {})
    return driver.execute(shown)
  }

  /** The count the screen shows, read through a session of its own: the kill of the network process ended the first. */
  async function shownCount(driver, typed) {
    const reader = await driver.rejoin()
    try {
      // Counted as they come, on a busy machine later than typed: read once
      // the count is what was typed or has stopped moving.
      return await untilSettled(
        reader,
        `return document.querySelector('[data-test="row-count"], [data-test="focused-count"]')?.innerText`,
        (count) => count === typed,
        20000,
      )
    } finally {
      reader.proc.kill()
    }
  }

  it('tells the worker once, and for as long as it lasts, that scans are not kept on a read-only disk', async () => {
    const home = prepareHome()
    const mounted = []
    let driver
    try {
      mounted.push(...mountStoresReadOnly(home))
      driver = await startProgram(home)
      await openDocument(driver)
      await countWarnings(driver)
      await scanUntil(driver, CUP, '✅ Кружка (1/5)')
      const text = await driver.waitFor(`return document.querySelector('${FAILING}')?.innerText`)
      assert.match(text, /Работа не сохраняется на этом компьютере/)
      for (let i = 2; i <= 4; i++) await scanUntil(driver, CUP, `✅ Кружка (${i}/5)`)
      await sleep(500)
      assert.equal(await driver.execute(`return !!document.querySelector('${FAILING}')`), true)
      assert.equal(await driver.execute('return window.__warnings'), 1)
    } finally {
      await stopProgram(driver)
      for (const dir of mounted) execFileSync('umount', [dir])
      await home.remove()
    }
  })

  it('keeps every scan made after the engine restarted its network process', async () => {
    const home = prepareHome()
    let driver = await startProgram(home)
    try {
      await openDocument(driver)
      await scanUntil(driver, CUP, '✅ Кружка (1/5)')
      await killNetworkProcess(driver)
      // The automation session ends with the network process, while the
      // page lives on: the scanner goes on typing into the same window.
      await sleep(1000)
      for (let i = 2; i <= 4; i++) {
        typeCode(CUP)
        await sleep(1500)
      }
      await sleep(300)
      // What the screen showed before the kill tells a scan never taken (a
      // fault of the input) from one counted and then lost (of the storage).
      const shown = await shownCount(driver, '4/5')
      driver = await killAndRestart(driver, home)
      assert.equal(await keptCount(driver, shown), shown, 'kept what the screen showed before the kill')
      assert.equal(shown, '4/5', 'the screen showed every scan typed')
      assert.equal(await driver.execute(`return !!document.querySelector('${FAILING}')`), false)
      assert.equal(await driver.execute(`return !!document.querySelector('${UNREADABLE}')`), false)
    } finally {
      await stopProgram(driver)
      await home.remove()
    }
  })

  it('tells the worker when both web stores were damaged and the kept work is gone', async () => {
    const home = prepareHome()
    let driver = await startProgram(home)
    try {
      await openDocument(driver)
      await scanUntil(driver, CUP, '✅ Кружка (1/5)')
      await scanUntil(driver, CUP, '✅ Кружка (2/5)')
      // Long enough for the engine's delayed localStorage batch.
      await sleep(2500)
      await driver.endSession()
      for (const name of WEB_STORES) {
        const dir = join(home.data, name)
        for (const file of readdirSync(dir, { recursive: true })) {
          const path = join(dir, file)
          if (/-(wal|shm)$/.test(path)) rmSync(path)
          else if (/(\.localstorage|\.sqlite3)$/.test(path)) writeFileSync(path, Buffer.alloc(8192, 0x5a))
        }
      }
      await driver.newSession()
      await driver.waitFor(routeIs('/menu'))
      const text = await driver.waitFor(`return document.querySelector('${UNREADABLE}')?.innerText`)
      assert.match(text, /Сохраненную на этом компьютере работу прочитать не удалось/)
      assert.equal(await keptCount(driver, '0/5'), '0/5')
      await driver.execute(`document.querySelector('[data-test="kept-work-ok"]').click()`)
      await driver.waitFor(`return !document.querySelector('${UNREADABLE}')`)
    } finally {
      await stopProgram(driver)
      await home.remove()
    }
  })
})
