// A finished document reaches the service once, in the real program: after
// the service ended every connection, shut down and came back on the same
// address, and after a kill just after the service carried out a finish
// whose answer never reached the program.
import { after, before, describe } from 'node:test'
import assert from 'node:assert/strict'
import { randomBytes } from 'node:crypto'
import { startService } from '../../testing/service/index.js'
import { HANG_MS, sleep, until } from './lib/webdriver.mjs'
import { scanUntil } from './lib/wedge.mjs'
import { killProgram } from './lib/processes.mjs'
import { CUP, cupOrder, openDocument, prepareHome, startProgram, stopProgram } from './lib/keptProgram.mjs'
import { casesWithin } from './lib/cases.mjs'

const it = casesWithin(600_000)

const CONFIRM = '[data-test="confirm-finish"] [data-test="finish-confirm"]'
const SAVED = '📦 Документ сохранен на устройстве и уйдет сам, как появится связь.'

async function scan(driver) {
  await openDocument(driver, 'o1')
  await scanUntil(driver, CUP, '✅ Кружка (1/1)')
}

async function finish(driver) {
  await driver.execute(`document.querySelector('[data-test="finish"]').click()`)
  await driver.waitFor(`return !!document.querySelector('${CONFIRM}')`)
  await driver.execute(`document.querySelector('${CONFIRM}').click()`)
}

describe('a finished document reaches the service once', () => {
  const secret = randomBytes(32)
  let service

  before(async () => {
    service = await startService({ port: 0, secret })
  })
  after(async () => {
    await service?.close()
  })

  it('goes by itself once the service that shut down is back on its address, without a restart', async () => {
    service.setFixtures(cupOrder(1))
    const home = prepareHome(service)
    const driver = await startProgram(home)
    try {
      await scan(driver)
      // A graceful shutdown: the service ends every connection itself, then
      // stops answering; the worker finishes meanwhile.
      service.setOffline(true)
      service.endConnections()
      await finish(driver)
      await driver.waitFor(
        `return document.querySelector('[data-test="queued-note"]')?.innerText === ${JSON.stringify(SAVED)}`,
      )
      const { port } = service
      await service.close()
      service = await startService({ port, secret })
      service.setFixtures(cupOrder(1))
      const back = Date.now()
      await until(() => service.completionsState().completed.o1, 'the queued finish delivered', 120000)
      console.log(`delivered ${Date.now() - back} ms after the service came back`)
      await sleep(2000)
      assert.equal(service.completionsState().completed.o1, 1)
      assert.equal(service.completionsState().finishes.o1.length, 1)
    } finally {
      await stopProgram(driver)
      await home.remove()
    }
  })

  for (const delayMs of [0, 30, 60]) {
    it(`answer lost, then a kill ${delayMs} ms after the service carried the finish out: shown finished at once after the restart, carried out once`, async () => {
      service.reset()
      service.setFixtures(cupOrder(1))
      const home = prepareHome(service)
      let driver = await startProgram(home)
      try {
        await scan(driver)
        service.completions({ loseReplies: 1 })
        await finish(driver)
        // Watched closely: the kill is timed from the moment the service carried it out.
        for (const end = Date.now() + HANG_MS; !service.completionsState().completed.o1; await sleep(2)) {
          assert.ok(Date.now() < end, 'the finish was never carried out')
        }
        await sleep(delayMs)
        killProgram(driver)
        driver.proc.kill()
        driver = await startProgram(home)
        // At once, as a worker back at the computer would: the list offers the
        // document as work only if nothing here says it was finished.
        await driver.execute(`document.querySelector('[data-type="order"]').click()`)
        const card = `document.querySelector('[data-test="doc-card"][data-id="o1"]')`
        const shown = await driver.waitFor(
          `return document.querySelector('[data-test="list-empty"]') ? 'not offered' : ${card} ? (${card}.querySelector('.doc-card__done') ? 'finished' : 'offered as work') : null`,
        )
        assert.notEqual(shown, 'offered as work')
        await until(() => service.completionsState().repeated.o1, 'the kept finish sent again', 120000)
        const state = service.completionsState()
        assert.equal(state.completed.o1, 1)
        assert.equal(state.finishes.o1.length, 1)
      } finally {
        service.completions({ loseReplies: 0 })
        await stopProgram(driver)
        await home.remove()
      }
    })
  }
})
