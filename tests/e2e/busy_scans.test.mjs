// Scans typed into the program while every core is busy: the page then
// handles keys long after they were struck and far apart, and each code must
// still count whole, once, in the scanner modes a workplace can be set to.
import { after, before, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { startService } from '../../testing/service/index.js'
import { sleep, untilSettled } from './lib/webdriver.mjs'
import { typeCode, watchFeedback } from './lib/wedge.mjs'
import { loadEveryCore } from './lib/cpuLoad.mjs'
import { CUP, cupOrder, openDocument, prepareHome, startProgram, stopProgram } from './lib/keptProgram.mjs'

const CODES = 8
// The focused card's count, or the only row's where the list is the first view.
const COUNT = `document.querySelector('[data-test="focused-count"], [data-test="row-count"]')?.innerText`

describe('scans on a busy machine', () => {
  let service

  before(async () => {
    service = await startService({ port: 0 })
    service.setFixtures(cupOrder(CODES))
  })
  after(async () => {
    await service?.close()
  })

  for (const [name, scannerMode] of [
    ['the wedge mode', 'wedge'],
    ['the default mode', null],
  ]) {
    it(`counts every code typed in ${name} whole, once`, { timeout: 420000 }, async () => {
      const home = prepareHome(service, { scannerMode })
      let driver
      let stopLoad = () => {}
      try {
        driver = await startProgram(home)
        await openDocument(driver, 'o1')
        await watchFeedback(driver)
        stopLoad = loadEveryCore()
        // A worker scanning one item after another, as fast as the scanner reads.
        for (let i = 0; i < CODES; i++) {
          typeCode(CUP)
          await sleep(300)
        }
        const shown = `return [${COUNT}, window.__feedback]`
        await untilSettled(driver, shown, ([count]) => count === `${CODES}/${CODES}`)
        await sleep(1000)
        const [count, feedback] = await driver.execute(shown)
        assert.deepEqual(
          { count, refused: feedback.filter((t) => !t.startsWith('✅')) },
          { count: `${CODES}/${CODES}`, refused: [] },
        )
      } finally {
        stopLoad()
        await stopProgram(driver)
        await home.remove()
      }
    })
  }
})
