// Scans typed into the program while every core is busy: the page then
// handles keys long after they were struck and far apart, and each code must
// still count whole, once, in the scanner modes a workplace can be set to.
import { after, before, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { execFileSync } from 'node:child_process'
import { startService } from '../../testing/service/index.js'
import { sleep, untilSettled } from './lib/webdriver.mjs'
import { typeCode, watchFeedback } from './lib/wedge.mjs'
import { loadEveryCore } from './lib/cpuLoad.mjs'
import { programPid } from './lib/processes.mjs'
import { CUP, cupOrder, openDocument, prepareHome, startProgram, stopProgram } from './lib/keptProgram.mjs'

const CODES = 8
// The wedge's silence that ends a code typed without Enter.
const WEDGE_IDLE_MS = 150
// The focused card's count, or the only row's where the list is the first view.
const COUNT = `document.querySelector('[data-test="focused-count"], [data-test="row-count"]')?.innerText`
const SHOWN = `return [${COUNT}, window.__feedback]`

/** The count on screen and every feedback the program gave but a count. */
async function outcome(driver) {
  const [count, feedback] = await driver.execute(SHOWN)
  return { count, refused: feedback.filter((t) => !t.startsWith('✅')) }
}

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
        await untilSettled(driver, SHOWN, ([count]) => count === `${CODES}/${CODES}`)
        await sleep(1000)
        assert.deepEqual(await outcome(driver), { count: `${CODES}/${CODES}`, refused: [] })
      } finally {
        stopLoad()
        await stopProgram(driver)
        await home.remove()
      }
    })
  }

  // A busy computer stops the window right after the page got a code's first
  // key, while the page runs on: the page's silence runs out with the rest of
  // the code still waiting in the window. It cut codes in two in a test run
  // beside a load ("Нет в документе: 4", then "Нет в документе: 600000000011").
  it(
    'joins the keys the window held back while the page waited in the wedge mode',
    { timeout: 300000 },
    async () => {
      const home = prepareHome(service, { scannerMode: 'wedge' })
      let driver
      try {
        driver = await startProgram(home)
        await openDocument(driver, 'o1')
        await watchFeedback(driver)
        const program = Number(programPid(driver))
        for (let trial = 1; ; trial++) {
          const [shownCount, shownFeedback] = await driver.execute(SHOWN)
          await driver.execute('window.__keysHanded = []')
          execFileSync('xdotool', ['type', '--', CUP[0]])
          await driver.waitFor('return window.__keysHanded.length === 1')
          process.kill(program, 'SIGSTOP')
          try {
            execFileSync('xdotool', ['type', '--delay', '5', '--', `${CUP.slice(1)}\r`])
            await sleep(500)
          } finally {
            process.kill(program, 'SIGCONT')
          }
          await driver.waitFor(`return window.__keysHanded.length === ${CUP.length + 1}`)
          const [[, struck, handled], [, nextStruck, nextHandled]] = await driver.execute(
            'return window.__keysHanded',
          )
          // The trial stands where the page got the first key before the stop
          // and the second after it, and the two were struck closer together
          // than the wedge's silence: a slow wait for the page here makes the
          // keys a scanner's pause, and two codes, rightly.
          if (nextStruck - struck < WEDGE_IDLE_MS && nextHandled - handled >= 400) {
            const counted = `${parseInt(shownCount, 10) + 1}/${CODES}`
            await untilSettled(driver, SHOWN, ([count]) => count === counted)
            await sleep(1000)
            const { count, refused } = await outcome(driver)
            const before = shownFeedback.filter((t) => !t.startsWith('✅')).length
            assert.deepEqual({ count, refused: refused.slice(before) }, { count: counted, refused: [] })
            return
          }
          assert.ok(trial < 5, 'the keys were never struck close enough together around a stopped window')
          await sleep(1000)
        }
      } finally {
        await stopProgram(driver)
        await home.remove()
      }
    },
  )
})
