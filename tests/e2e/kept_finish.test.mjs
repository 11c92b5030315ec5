// A finish made while the service is away, in the real program: the worker
// may hear "saved" only when the finish was kept where a crash cannot take
// it, on a read-only or full disk as much as after the engine lost the
// process that keeps the page's storage.
import { after, before, describe } from 'node:test'
import assert from 'node:assert/strict'
import { execFileSync } from 'node:child_process'
import { readFileSync, readdirSync, statfsSync, writeFileSync } from 'node:fs'
import { createServer } from 'node:http'
import { join } from 'node:path'
import { startService } from '../../testing/service/index.js'
import { sleep, until } from './lib/webdriver.mjs'
import { focusWindow, scanUntil } from './lib/wedge.mjs'
import { killNetworkProcess, killProgram } from './lib/processes.mjs'
import {
  CUP,
  FAILING,
  countWarnings,
  cupOrder,
  mountStoresReadOnly,
  openDocument,
  prepareHome,
  routeIs,
  startProgram,
  stopProgram,
} from './lib/keptProgram.mjs'
import { casesWithin } from './lib/cases.mjs'

const it = casesWithin(600_000)

const CONFIRM = '[data-test="confirm-finish"] [data-test="finish-confirm"]'
const SAVED = '📦 Документ сохранен на устройстве и уйдет сам, как появится связь.'
const NOT_SAVED = 'Не удалось отправить и сохранить. Не выходите из документа, проверьте связь'
// Whichever the finish came to: not sent and not saved, or saved.
const SHOWN = `(document.querySelector('[data-test="finish-error"]')?.innerText || document.querySelector('[data-test="queued-note"]')?.innerText)`
const TOLD = `return ${SHOWN}`

/**
 * What the page tells the worker, heard while no automation session can
 * ask: the page posts it to the test as soon as it is on screen.
 */
async function listenToPage() {
  let heard
  const server = createServer((req, res) => {
    let body = ''
    req.on('data', (d) => (body += d))
    req.on('end', () => {
      heard ??= body
      res.end()
    })
  })
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve))
  return {
    install: (driver) =>
      driver.execute(`new MutationObserver(() => {
          const told = ${SHOWN}
          if (told && !window.__told) {
            window.__told = told
            fetch('http://127.0.0.1:${server.address().port}/', { method: 'POST', mode: 'no-cors', body: told })
          }
        }).observe(document.body, { childList: true, subtree: true, characterData: true })`),
    told: () => until(() => heard, 'the page to tell the worker about the finish'),
    close: () => new Promise((resolve) => server.close(resolve)),
  }
}

/** The program's data folder on a small disk with no room left once it was signed in. */
function full(home) {
  const signedIn = readdirSync(home.data).map((name) => [name, readFileSync(join(home.data, name))])
  execFileSync('mount', ['-t', 'tmpfs', '-o', 'size=256k', 'tmpfs', home.data])
  for (const [name, content] of signedIn) writeFileSync(join(home.data, name), content)
  try {
    writeFileSync(join(home.data, 'filler'), Buffer.alloc(1 << 20))
  } catch (error) {
    if (error.code !== 'ENOSPC') throw error
  }
  assert.equal(statfsSync(home.data).bavail, 0)
  return [home.data]
}

describe('a finish made offline is said saved only when it is', () => {
  let service

  before(async () => {
    service = await startService({ port: 0 })
  })
  after(async () => {
    await service?.close()
  })

  function fixtures() {
    service.reset()
    service.setFixtures(cupOrder(3))
  }

  async function scanAll(driver) {
    for (let i = 1; i <= 3; i++) await scanUntil(driver, CUP, `✅ Кружка (${i}/3)`)
    await driver.waitFor(
      `return document.querySelector('[data-test="progress-line"]').innerText === 'Собрано 1 из 1 позиций'`,
    )
  }

  async function pressFinish(driver) {
    await driver.execute(`document.querySelector('[data-test="finish"]').click()`)
    await driver.waitFor(`return !!document.querySelector('${CONFIRM}')`)
  }

  for (const [disk, spoil] of [
    ['read-only', mountStoresReadOnly],
    ['full', full],
  ]) {
    it(`tells the worker a finish was neither sent nor saved on a ${disk} disk, and keeps none`, async () => {
      fixtures()
      const home = prepareHome(service)
      const mounted = []
      let driver
      try {
        mounted.push(...spoil(home))
        driver = await startProgram(home)
        await openDocument(driver, 'o1')
        await countWarnings(driver)
        await scanAll(driver)
        service.setOffline(true)
        await pressFinish(driver)
        await driver.execute(`document.querySelector('${CONFIRM}').click()`)
        assert.equal(await driver.waitFor(TOLD), NOT_SAVED)
        assert.equal(await driver.execute(routeIs('/documents/o1')), true)
        // The scans already said they are not kept, once, and it stays said.
        assert.equal(await driver.execute(`return !!document.querySelector('${FAILING}')`), true)
        assert.equal(await driver.execute('return window.__warnings'), 1)

        await stopProgram(driver)
        while (mounted.length) execFileSync('umount', [mounted.pop()])
        service.setOffline(false)
        driver = await startProgram(home)
        await driver.execute(`location.hash = '#/send-queue'`)
        await driver.waitFor(`return !!document.querySelector('[data-test="queue-empty"]')`)
        await sleep(2000)
        assert.equal(service.completionsState().completed.o1, undefined)
      } finally {
        await stopProgram(driver)
        for (const dir of mounted) execFileSync('umount', [dir])
        await home.remove()
      }
    })
  }

  it('keeps a finish made after the engine restarted its network process, and delivers it once after a crash', async () => {
    fixtures()
    const home = prepareHome(service)
    const page = await listenToPage()
    let driver = await startProgram(home)
    try {
      await openDocument(driver, 'o1')
      await scanAll(driver)
      service.setOffline(true)
      await pressFinish(driver)
      await page.install(driver)
      await driver.execute(`document.querySelector('${CONFIRM}').focus()`)
      await killNetworkProcess(driver)
      await sleep(1000)
      // The session ended with the network process; the keyboard presses the focused button.
      focusWindow(driver)
      execFileSync('xdotool', ['key', 'Return'])
      assert.equal(await page.told(), SAVED)
      assert.equal(service.completionsState().receipts.o1, undefined)

      killProgram(driver)
      driver.proc.kill()
      service.setOffline(false)
      driver = await startProgram(home)
      await until(() => service.completionsState().completed.o1, 'the queued finish to be delivered')
      await sleep(2000)
      const state = service.completionsState()
      assert.equal(state.completed.o1, 1)
      assert.equal(state.finishes.o1.length, 1)
    } finally {
      await stopProgram(driver)
      await page.close()
      await home.remove()
    }
  })
})
