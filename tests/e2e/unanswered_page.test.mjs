// The real program when the engine's web process behind its page stops
// answering: the host ends it, the page comes up again and says so, and the
// work it had kept is back.
import { after, before, describe } from 'node:test'
import assert from 'node:assert/strict'
import { startService } from '../../testing/service/index.js'
import { existsSync, readFileSync } from 'node:fs'
import { join } from 'node:path'
import { Driver, privateHome, until } from './lib/webdriver.mjs'
import { clickText } from './lib/demoProgram.mjs'
import { focusWindow, scanUntil, typeCode } from './lib/wedge.mjs'
import { webProcesses } from './lib/processes.mjs'
import { cryptoTools } from './lib/cryptoTools.mjs'
import { prepareData } from './lib/standInProgram.mjs'
import {
  CUP,
  cupOrder,
  cupsCounted,
  openDocument,
  prepareHome,
  routeIs,
  startProgram,
  stopProgram,
} from './lib/keptProgram.mjs'
import { casesWithin } from './lib/cases.mjs'

const it = casesWithin(780_000)

// Lowered for the test runs, which alone may: the program's own limit is a
// minute. Not lower: a busy machine's honest spells reach ten seconds.
const LIMIT_S = 30
// The limit, the host's next question five seconds on, and a page's load.
const BACK_GOAL_S = LIMIT_S + 5 + 10
const NOTICE = '[data-test="restart-notice"]'
// A sample position a demo document opens with none counted of three.
const SAMPLE_CODE = '4601234567890'
const SAMPLE_NAME = 'ETR-01 Разъём с плоскими контактами'

/** The page's web process once the engine has one running other than `old`. */
function newWebProcess(driver, old) {
  return until(() => webProcesses(driver).find((pid) => pid !== old), 'a web process for the page')
}

/**
 * Stops the web process and scans into the frozen window: the engine notices
 * that its keys go unanswered. The page never takes that scan, so it is not
 * the page's to keep.
 */
function freeze(pid) {
  process.kill(Number(pid), 'SIGSTOP')
  typeCode(CUP)
}

// A web process stopped while the engine still starts it is reported as not
// answering only about two minutes later.
async function saidOnStderr(driver, text) {
  await until(
    () => driver.programProc.stderrText.includes(text),
    `"${text}" on standard error`,
    300000,
  ).catch((e) => {
    throw new Error(`${e.message}\n${driver.programSaid()}`)
  })
}

const ENDED = `has not answered for ${LIMIT_S} s; ending it and loading the page again`
const PIN = '246810'
const pressPin = (digits) =>
  `for (const d of ${JSON.stringify(digits)}) document.querySelector('.pin-pad__key[data-key="' + d + '"]').click()`

/** A computer activated with the stand-in's code and given a PIN, as a worker sets one up; at the menu. */
async function activateWithPin(driver) {
  await driver.waitFor(routeIs('/device-auth'), 120000)
  await driver.waitFor(
    `return !!document.querySelector('[data-test="pin-input"]') && !document.querySelector('[data-test="waiting-connection"]')`,
  )
  await driver.execute(`const field = document.querySelector('[data-test="pin-input"]')
    field.value = '12345678'
    field.dispatchEvent(new Event('input', { bubbles: true }))
    field.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }))`)
  await driver.waitFor(routeIs('/create-pin'))
  for (const step of ['Введите PIN-код', 'Повторите PIN-код']) {
    await driver.waitFor(`return document.querySelector('[data-test="pin-step"]')?.innerText === '${step}'`)
    await driver.execute(pressPin(PIN))
  }
  await driver.waitFor(routeIs('/menu'))
}

/** Resolves once the document's progress of `count` cups is in the page's durable store. */
function keptDurably(driver, count) {
  return driver.waitFor(
    `return new Promise((resolve) => {
      const open = indexedDB.open('varnoket_durable')
      open.onerror = () => resolve(false)
      open.onsuccess = () => {
        const read = open.result.transaction('kv').objectStore('kv').get('vn_scan_state:o1')
        read.onsuccess = () => {
          open.result.close()
          resolve(JSON.parse(read.result ?? 'null')?.checked?.cup === ${count})
        }
        read.onerror = () => resolve(false)
      }
    })`,
  )
}

/**
 * Counts two cups in the open order, kept, then freezes the page; returns
 * the second driver's session and the word the page loaded again has.
 */
async function twoCupsThenFrozen(driver) {
  await scanUntil(driver, CUP, '✅ Кружка (1/5)')
  await scanUntil(driver, CUP, '✅ Кружка (2/5)')
  await keptDurably(driver, 2)
  const frozen = await newWebProcess(driver)
  freeze(frozen)
  return backWithNotice(driver, frozen)
}

/**
 * Waits for the host to end the page's process `gone` and load the page
 * again, and reads the word the page then has for the worker.
 */
async function backWithNotice(driver, gone) {
  await saidOnStderr(driver, ENDED)
  await newWebProcess(driver, gone)
  // The engine ends the automation session with the page's process.
  const reader = await driver.rejoin()
  try {
    await reader.waitFor(`return !!document.querySelector('${NOTICE}')`, 120000)
    return { reader, notice: await reader.execute(`return document.querySelector('${NOTICE}').innerText`) }
  } catch (e) {
    reader.proc.kill()
    throw e
  }
}

describe('a page that stopped answering', () => {
  let service

  before(async () => {
    service = await startService({ port: 0 })
    service.setFixtures(cupOrder(5))
  })
  after(async () => {
    await service?.close()
  })

  it('is ended by the host and comes up again at the open document with the kept scans and a word to the worker', async () => {
    const home = prepareHome(service)
    home.env.VARNOKET_TEST_UNANSWERED_LIMIT_S = String(LIMIT_S)
    const driver = await startProgram(home)
    let reader
    try {
      await openDocument(driver, 'o1')
      let notice
      ;({ reader, notice } = await twoCupsThenFrozen(driver))
      assert.match(notice, /Окно программы перестало отвечать и было перезапущено/)
      assert.match(notice, /Сохраненная работа на месте/)
      // The worker is back at the document that was open, with what was
      // counted before the freeze, and nothing typed into it.
      await reader.waitFor(routeIs('/documents/o1'))
      await cupsCounted(reader, '2/5')
      assert.doesNotMatch(driver.programSaid(), /again at once/)
      // Said once: the next start of the page is a plain one.
      await reader.execute('location.reload()')
      await reader.waitFor(routeIs('/menu'))
      assert.equal(await reader.execute(`return !!document.querySelector('${NOTICE}')`), false)
    } finally {
      reader?.proc.kill()
      await stopProgram(driver)
      await home.remove()
    }
  })

  // The worker signs in with a PIN after the restart; the way there passes
  // through the sign-in screens, and the document waits for the worker.
  it('with a PIN: comes up again at the PIN and, after it, at the open document with its scans and its word', async () => {
    const home = privateHome()
    Object.assign(home.env, {
      VARNOKET_SERVICE_URL: service.url,
      VARNOKET_WEB_HOST: service.url,
      VARNOKET_TEST_UNANSWERED_LIMIT_S: String(LIMIT_S),
    })
    prepareData(home, { work: { scannerMode: 'wedge' } })
    const driver = await Driver.start(home.env)
    let reader
    try {
      await driver.newSession()
      await activateWithPin(driver)
      await openDocument(driver, 'o1')
      let notice
      ;({ reader, notice } = await twoCupsThenFrozen(driver))
      assert.match(notice, /Сохраненная работа на месте/)
      await reader.waitFor(routeIs('/quick-login'))
      await reader.waitFor(`return !!document.querySelector('.pin-pad__key')`)
      await reader.execute(pressPin(PIN))
      await reader.waitFor(routeIs('/documents/o1'))
      await cupsCounted(reader, '2/5')
      assert.equal(await reader.execute(`return !!document.querySelector('${NOTICE}')`), true)
    } finally {
      reader?.proc.kill()
      await stopProgram(driver)
      await home.remove()
    }
  })

  // Printing and signing run on the host's loop; a tool that takes longer
  // than the limit to answer held the host, not the page. The page was busy
  // with its own work for a moment first, so that a question of the host's
  // waited through both.
  it('a native command that holds the host past the limit while the page is well ends nothing and loses no key', async () => {
    const home = prepareHome(service)
    const tools = cryptoTools(home)
    Object.assign(home.env, tools.env, {
      VARNOKET_TEST_UNANSWERED_LIMIT_S: String(LIMIT_S),
      VN_CP_LIST_DELAY: String(3 * LIMIT_S),
    })
    const driver = await startProgram(home)
    try {
      await openDocument(driver, 'o1')
      await scanUntil(driver, CUP, '✅ Кружка (1/5)')
      const page = await newWebProcess(driver)
      await driver.execute(`setTimeout(() => {
        const end = performance.now() + 6000
        while (performance.now() < end);
        window.__listed = null
        // Naming the tools' folder lists the certificates with them.
        window.webkit.messageHandlers.varnoket
          .postMessage({ cmd: 'set_crypto_dir', args: { path: ${JSON.stringify(tools.dir)} } })
          .then((v) => (window.__listed = 'listed'), (e) => (window.__listed = String(e)))
      }, 100)`)
      const toolLog = join(home.home, 'tool-runs.log')
      await until(
        () => existsSync(toolLog) && readFileSync(toolLog, 'utf8').includes('-list'),
        'certmgr to be asked for the list',
      )
      // Typed while the host is held: the keys wait at the X server.
      typeCode(CUP)
      await driver.waitFor(`return window.__listed === 'listed'`, 180000)
      // scanUntil's recorder keeps every text the two-second feedback showed.
      await driver.waitFor(`return window.__feedback.some((text) => text.includes('Кружка (2/5)'))`)
      assert.ok(webProcesses(driver).includes(page), "the page's process lives on")
      assert.doesNotMatch(driver.programProc.stderrText, /ending it/)
    } finally {
      await stopProgram(driver)
      await home.remove()
    }
  })

  // Nobody at the keys: the engine has sent the page nothing to leave
  // unanswered, so only the host's own question finds the page stuck.
  it('busy for good with no input: the host ends it and loads it again, within the limit and its question', async (t) => {
    const home = prepareHome(service)
    home.env.VARNOKET_TEST_UNANSWERED_LIMIT_S = String(LIMIT_S)
    const driver = await startProgram(home)
    let reader
    try {
      const busy = await newWebProcess(driver)
      await driver.execute('setTimeout(() => { for (;;); }, 200)')
      const started = performance.now()
      ;({ reader } = await backWithNotice(driver, busy))
      const seconds = Math.round((performance.now() - started) / 1000)
      t.diagnostic(
        `bench: a page busy for good ended and back with its word to the worker in ${seconds} s (goal: under ${BACK_GOAL_S} s, the limit of ${LIMIT_S} s lowered for the tests and a question's pace)`,
      )
      // It was the host's own question, left unanswered, that ended it:
      // said before the end, by the host's clock. How soon is the bench's.
      const said = driver.programProc.stderrText
      const asked = said.indexOf("has not answered the host's question for")
      assert.ok(asked >= 0 && asked < said.indexOf(ENDED), said)
    } finally {
      reader?.proc.kill()
      await stopProgram(driver)
      await home.remove()
    }
  })

  // Ended and loaded again, a page that stops answering as it loads would
  // only go round in a loop of a frozen window and a restart.
  it('that stops answering again at once: the window says so instead of loading it once more', async () => {
    const home = prepareHome(service)
    home.env.VARNOKET_TEST_UNANSWERED_LIMIT_S = String(LIMIT_S)
    const driver = await startProgram(home)
    try {
      focusWindow(driver)
      const first = await newWebProcess(driver)
      freeze(first)
      await saidOnStderr(driver, ENDED)
      freeze(await newWebProcess(driver, first))
      await saidOnStderr(
        driver,
        'again at once after the page was loaded again; ending it, the window shows a message',
      )
      assert.equal(driver.programRunning(), true)
      assert.equal(driver.programProc.stderrText.split(ENDED).length, 2, 'ended and loaded again once')
    } finally {
      await stopProgram(driver)
      await home.remove()
    }
  })
  // The demo lives in the page's memory; a copy of it outside the page brings
  // it back with the page, at the document that was open, with its counts.
  it('in a demo: the page comes up again in the demo, at the open document with its scans', async () => {
    const home = privateHome()
    Object.assign(home.env, {
      VARNOKET_SERVICE_URL: service.url,
      VARNOKET_WEB_HOST: service.url,
      VARNOKET_TEST_UNANSWERED_LIMIT_S: String(LIMIT_S),
    })
    const driver = await Driver.start(home.env)
    let reader
    try {
      await driver.newSession()
      await driver.waitFor(clickText('button', 'Демо-режим'), 120000)
      await driver.waitFor(routeIs('/menu'))
      await driver.execute(`document.querySelector('[data-type="receiving"]').click()`)
      await driver.waitFor(clickText('[data-test="doc-card"]', 'АО Рога и Копыта'))
      await driver.waitFor(routeIs('/documents/demo-7'))
      await driver.waitFor(
        `return document.querySelector('[data-test="progress-line"]')?.innerText === 'Собрано 2 из 7 позиций'`,
      )
      focusWindow(driver)
      await scanUntil(driver, SAMPLE_CODE, `✅ ${SAMPLE_NAME} (1/3)`)
      await scanUntil(driver, SAMPLE_CODE, `✅ ${SAMPLE_NAME} (2/3)`)
      await driver.waitFor(
        `const kept = JSON.parse(localStorage.getItem('vn_demo_work') ?? 'null')
        const state = kept?.work.local.find(([key]) => key === 'vn_scan_state:demo-7')?.[1]
        return JSON.parse(state ?? 'null')?.checked?.a1 === 2`,
      )
      const frozen = await newWebProcess(driver)
      freeze(frozen)
      let notice
      ;({ reader, notice } = await backWithNotice(driver, frozen))
      assert.match(notice, /Сохраненная работа на месте/)
      assert.doesNotMatch(notice, /демо-режим закрылся/)
      await reader.waitFor(routeIs('/documents/demo-7'))
      await reader.waitFor(`return !!document.querySelector('[data-test="tab-list"]')`)
      await reader.execute(`document.querySelector('[data-test="tab-list"]').click()`)
      await reader.waitFor(
        `return [...document.querySelectorAll('[data-test="row-count"]')].some((c) => c.innerText === '2/3')`,
      )
    } finally {
      reader?.proc.kill()
      await stopProgram(driver)
      await home.remove()
    }
  })
})
