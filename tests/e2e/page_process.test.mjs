// The real program when its window is closed and when the engine's web
// process behind the page dies.
import { after, before, describe } from 'node:test'
import assert from 'node:assert/strict'
import { execFileSync, spawn } from 'node:child_process'
import { startService } from '../../testing/service/index.js'
import { BIN, Driver, privateHome, sleep, until } from './lib/webdriver.mjs'
import { signIn } from './lib/standInProgram.mjs'
import { focusWindow, scanReport, scanUntil, typeCode, watchFeedback } from './lib/wedge.mjs'
import { loadEveryCore } from './lib/cpuLoad.mjs'
import { clickText } from './lib/demoProgram.mjs'
import {
  CUP,
  cupOrder,
  cupsCounted,
  openDocument as openCupOrder,
  prepareHome,
  startProgram,
  stopProgram,
} from './lib/keptProgram.mjs'
import { webProcesses as pageProcesses } from './lib/processes.mjs'
import { windowShows, withAccessibilityBus } from './lib/windowText.mjs'
import { casesWithin } from './lib/cases.mjs'

const it = casesWithin(480_000)
// A page loaded again and connected, as a worker waits for a window to come back.
const CRASH_BACK_GOAL_S = 10

const routeIs = (path) =>
  `return location.hash === '#${path}' && document.querySelector('#app').children.length > 0`

function kill(pid) {
  try {
    process.kill(Number(pid), 'SIGKILL')
  } catch {
    // ended meanwhile
  }
}

describe('the page and its window', () => {
  let service

  before(async () => {
    service = await startService({ port: 0 })
  })
  after(async () => {
    await service?.close()
  })

  async function withActivatedProgram(body) {
    const home = privateHome()
    Object.assign(home.env, { VARNOKET_SERVICE_URL: service.url, VARNOKET_WEB_HOST: service.url })
    signIn(home, service, { sub: `page-${Date.now()}` })
    const driver = await Driver.start(home.env)
    try {
      await driver.newSession()
      await driver.waitFor(routeIs('/menu'))
      await body(driver)
    } finally {
      await driver.stop()
      await home.remove()
    }
  }

  it('closing the window ends the program', async () => {
    await withActivatedProgram(async (driver) => {
      await driver.request('DELETE', driver.s('/window')).catch(() => {})
      await until(() => !driver.programRunning(), 'the program to end after its window closed')
    })
  })

  /** Positions of one name, each with its own barcode from the first one on. */
  const positions = (n, name, firstCode) =>
    Array.from({ length: n }, (_, i) => ({
      id: `${name}${i}`,
      name: `${name} ${i}`,
      code: `C${i}`,
      barcodes: [String(firstCode + i)],
      quantity: 2,
    }))

  /** Opens the listed document and waits until all its positions are shown. */
  async function openDocument(driver, number, size) {
    await driver.execute(
      `[...document.querySelectorAll('[data-test="doc-card"]')].find((c) => c.innerText.includes('№ ${number}')).click()`,
    )
    await driver.waitFor(
      `return document.querySelector('[data-test="progress-line"]')?.textContent?.includes('из ${size}') && !document.querySelector('[data-test="loading"]')`,
    )
  }

  /** Opens a workplace of 1,000 positions and keeps a weak reference to each of its rendered rows. */
  async function openWorkplace(driver) {
    service.setFixtures({
      pageSize: 1000,
      documentLists: {
        order: [{ id: 'd1', type: 'order', number: 'd1', date: '2026-01-10T09:00:00', status: 'pending' }],
      },
      documents: { d1: positions(1000, 'Position', 4600000000000) },
    })
    await driver.execute(`document.querySelector('[data-type="order"]').click()`)
    await driver.waitFor(`return document.querySelector('[data-test="doc-card"]')`)
    await openDocument(driver, 'd1', 1000)
    // A while at the document, as a worker spends it.
    await sleep(10000)
    const rows = await driver.execute(
      `window.__rows = [...document.querySelectorAll('.document-work__list *')].map((e) => new WeakRef(e)); return window.__rows.length`,
    )
    assert.ok(rows > 20, `${rows} rows rendered`)
  }

  async function leave(driver) {
    await driver.execute(`history.back()`)
    await driver.waitFor(routeIs('/documents'))
  }

  const rowsLeft = (driver) => driver.execute(`return window.__rows.filter((r) => r.deref()).length`)

  // The collector reads the native stack conservatively: a stale word there
  // may keep one or two.
  // The engine's own collection comes some seconds after leaving, later on a
  // busy machine; the fault is a left screen kept for good. How soon is for
  // the benchmarks: the wait here only ends a hang.
  const collected = (driver) =>
    until(async () => (await rowsLeft(driver)) <= 2, "the left workplace's rows to be collected")

  // A left workplace must not stay in memory until the page next works hard:
  // once the engine has collected during the work, an idle list gives it no
  // cause to collect again, for minutes.
  it("a left workplace's rows are collected once the list has settled", async () => {
    await withActivatedProgram(async (driver) => {
      await openWorkplace(driver)
      await leave(driver)
      await collected(driver)
    })
  })

  // How soon the engine collects follows how long its last collection took,
  // and on a busy computer that is long.
  it("a left workplace's rows are collected on a busy computer", async () => {
    await withActivatedProgram(async (driver) => {
      await openWorkplace(driver)
      const stopLoad = loadEveryCore()
      try {
        await leave(driver)
        await collected(driver)
      } finally {
        stopLoad()
      }
    })
  })

  // A worker's morning: a small order, a while at the list, then a large one
  // scanned quickly and then at a worker's pace. In about half of the
  // program's runs the engine then made no full collection again while it
  // still took the young objects, and each large document left stayed.
  it("a left workplace's rows are collected after a worker's scanning in it", async () => {
    service.setFixtures({
      pageSize: 1000,
      documentLists: {
        order: ['small', 'big'].map((id) => ({
          id,
          type: 'order',
          number: id,
          date: '2026-01-10T09:00:00',
          status: 'pending',
        })),
      },
      documents: { small: positions(50, 'Small', 4610000000000), big: positions(5000, 'Big', 4600000000000) },
    })
    await withActivatedProgram(async (driver) => {
      const open = async (id, size) => {
        await openDocument(driver, id, size)
        focusWindow(driver)
        await sleep(2000)
      }
      // Waited for inside the page, so the next code follows at the worker's
      // pace; each wait there ends well before the automation's own script
      // time runs out, and is asked again until a hang. The feedback stays
      // two seconds, less than a busy computer may take to bring the wait
      // into the page, so every text it showed is what counts.
      const scan = async (code, name) => {
        await watchFeedback(driver)
        typeCode(code)
        await until(
          async () =>
            (
              await driver.executeAsync(
                `const end = Date.now() + 10000
                while (!window.__feedback.some((text) => text.includes('${name} '))) {
                  if (Date.now() > end) return false
                  await new Promise((r) => setTimeout(r, 20))
                }
                return true`,
              )
            ).ok,
          `${name} counted`,
        ).catch(async (e) => {
          // Whether the code was refused whole, in parts, or never arrived.
          const said = `; the program showed ${await scanReport(driver)}\n${await driver.whatItShowed()}`
          throw new Error(`${e.message}${said}`, { cause: e })
        })
      }
      await driver.execute(`document.querySelector('[data-type="order"]').click()`)
      await driver.waitFor(`return document.querySelectorAll('[data-test="doc-card"]').length === 2`)
      await open('small', 50)
      await scan('4610000000000', 'Small 0')
      await leave(driver)
      await sleep(30000)
      await open('big', 5000)
      for (let i = 0; i < 45; i++) {
        await scan(String(4600000000000 + 17 * i), `Big ${17 * i}`)
        await sleep(i < 30 ? 150 : 1850)
      }
      await driver.execute(
        `window.__rows = [...document.querySelectorAll('.document-work__list *')].map((e) => new WeakRef(e))`,
      )
      await leave(driver)
      await collected(driver)
    })
  })

  // A worker scanning on at once still gets the memory back: the page is
  // never held while a code's keys arrive, but a worker's pause between two
  // codes is time enough. Keys that change nothing on the list, a code's
  // worth at a scanner's speed every two seconds or so.
  it("a left workplace's rows are collected while a worker's codes keep arriving", async () => {
    await withActivatedProgram(async (driver) => {
      await openWorkplace(driver)
      focusWindow(driver)
      let typing = true
      const typed = (async () => {
        while (typing) {
          execFileSync('nice', ['-n', '-19', 'xdotool', 'key', '--delay', '5', ...Array(14).fill('shift')])
          await sleep(1850)
        }
      })()
      try {
        await leave(driver)
        await collected(driver)
      } finally {
        typing = false
        await typed
      }
    })
  })

  // WebDriver ends its session when the page crashes, so these runs watch
  // the program itself: its log, and the page connecting to the service again.
  // The window is read as a screen reader reads it, over a session bus of the run's own.
  async function withCrashingProgram(body, home = privateHome()) {
    const stopBus = withAccessibilityBus(home)
    Object.assign(home.env, { VARNOKET_SERVICE_URL: service.url, VARNOKET_WEB_HOST: service.url })
    const sub = `crash-${Date.now()}`
    signIn(home, service, { sub })
    const spawned = performance.now()
    const proc = spawn(BIN, [], { env: home.env, stdio: ['ignore', 'ignore', 'pipe'] })
    proc.stderrText = ''
    proc.stderr.on('data', (d) => (proc.stderrText += d))
    const connections = () => service.handshakes().filter((h) => h.sub === sub && !h.refused).length
    const webProcesses = () => {
      try {
        return execFileSync('pgrep', ['-P', String(proc.pid), '-x', 'WebKitWebProces'], { encoding: 'utf8' })
          .trim()
          .split('\n')
          .filter(Boolean)
      } catch {
        return []
      }
    }
    try {
      // A start beside the whole suite and a busy process per core once ran
      // out of half a minute; a program that dies meanwhile says how.
      await until(() => connections() > 0 || proc.exitCode !== null || proc.signalCode, 'the page to connect')
      assert.ok(
        connections() > 0,
        `the program ended (${proc.exitCode ?? proc.signalCode}): ${proc.stderrText}`,
      )
      // How long the first start took to connect: the machine's own pace, for a figure beside it.
      const startSeconds = (performance.now() - spawned) / 1000
      await body({
        proc,
        connections,
        webProcesses,
        startSeconds,
        shows: (pattern) => windowShows(home.env, proc.pid, pattern),
      })
    } finally {
      proc.kill('SIGKILL')
      proc.stderr.destroy()
      proc.unref()
      stopBus()
      await home.remove()
    }
  }

  /** The window's own message in the dead page's place: what happened, what is kept, what to do. */
  async function windowMessage(shows, what) {
    const texts = (await shows(/Закройте окно и откройте программу заново/)).join('\n')
    assert.match(texts, what)
    assert.match(texts, /Сохраненная работа на месте/)
  }

  it('a killed web process: the page is loaded again and connects again', async (t) => {
    await withCrashingProgram(async ({ proc, connections, webProcesses, startSeconds }) => {
      const before = connections()
      const killed = performance.now()
      webProcesses().forEach(kill)
      await until(() => connections() > before, 'the page to connect again')
      const seconds = (performance.now() - killed) / 1000
      t.diagnostic(
        `bench: after a kill of its web process the page was back and connected in ${seconds.toFixed(1)} s (goal: under ${CRASH_BACK_GOAL_S} s), ${(seconds / startSeconds).toFixed(2)} times the program's own start to a connection (${startSeconds.toFixed(1)} s; goal: at most 1)`,
      )
      assert.match(proc.stderrText, /web process crashed; loading the page again/)
      assert.equal(proc.exitCode, null)
    })
  })

  it('a page that dies again at once: the window says so instead of showing a dead frame', async () => {
    await withCrashingProgram(async ({ proc, connections, webProcesses, shows }) => {
      const before = connections()
      const first = webProcesses()
      first.forEach(kill)
      // Killed once the page is up again: a web process killed while the
      // engine is still starting it takes the whole program down (the
      // engine's own abort, "readPIDFromPeer"), which no page would do.
      await until(() => connections() > before, 'the page to connect again')
      webProcesses()
        .filter((p) => !first.includes(p))
        .forEach(kill)
      await until(
        () => proc.stderrText.includes('again at once; the window shows a message instead'),
        'the message in the window',
      )
      await windowMessage(shows, /не запускается снова/)
      assert.equal(proc.exitCode, null)
    })
  })

  // Trouble that comes back a while after each load is not trouble at once;
  // loaded again for ever, each time taking what was scanned meanwhile.
  it('a page that dies again some while after each load: loaded again up to the limit, then the window says so', async () => {
    await withCrashingProgram(async ({ proc, connections, webProcesses, shows }) => {
      const ended = []
      for (let death = 1; death <= 4; death++) {
        // Past the first moments after the load, when a death counts as coming with the load.
        await sleep(16000)
        const before = connections()
        const now = webProcesses().filter((p) => !ended.includes(p))
        now.forEach(kill)
        ended.push(...now)
        if (death === 4) break
        await until(() => connections() > before, `the page to connect again after death ${death}`)
      }
      await until(
        () =>
          proc.stderrText.includes(
            'after 3 recoveries within 10 minutes; the window shows a message instead',
          ),
        'the message in the window',
      )
      await windowMessage(shows, /несколько раз подряд/)
      assert.equal(proc.stderrText.split('web process crashed; loading the page again').length, 4)
      assert.doesNotMatch(proc.stderrText, /again at once/)
      assert.equal(proc.exitCode, null)
    })
  })

  it('a killed page comes back at the open document with its scans and a word of what was kept', async () => {
    service.setFixtures(cupOrder(5))
    const home = prepareHome(service)
    const driver = await startProgram(home)
    let reader
    try {
      await openCupOrder(driver, 'o1')
      await scanUntil(driver, CUP, '✅ Кружка (1/5)')
      await scanUntil(driver, CUP, '✅ Кружка (2/5)')
      // Counted and on its way to the disk: a burst's pause and one durable write.
      await sleep(1000)
      const killed = pageProcesses(driver)
      killed.forEach(kill)
      await until(() => pageProcesses(driver).some((p) => !killed.includes(p)), 'a web process for the page')
      reader = await driver.rejoin()
      const notice = '[data-test="restart-notice"]'
      await reader.waitFor(`return !!document.querySelector('${notice}')`, 120000)
      const said = await reader.execute(`return document.querySelector('${notice}').innerText`)
      assert.match(said, /перестало работать и было перезапущено/)
      assert.match(said, /Сохраненная работа на месте/)
      await reader.waitFor(routeIs('/documents/o1'))
      await cupsCounted(reader, '2/5')
    } finally {
      reader?.proc.kill()
      await stopProgram(driver)
      await home.remove()
    }
  })

  // A demo closed with the program leaves its copy behind; the next start is
  // a worker's real one, even when its page dies and is loaded again.
  it('a plain start after a demo cut off by closing, whose page dies once, starts real work', async () => {
    const home = privateHome()
    Object.assign(home.env, { VARNOKET_SERVICE_URL: service.url, VARNOKET_WEB_HOST: service.url })
    const demo = await Driver.start(home.env)
    try {
      await demo.newSession()
      await demo.waitFor(clickText('button', 'Демо-режим'), 120000)
      await demo.waitFor(routeIs('/menu'))
      await demo.waitFor(`return localStorage.getItem('vn_demo_work') !== null`)
      // Long enough for the engine's delayed write of localStorage.
      await sleep(3000)
    } finally {
      await demo.stop()
    }
    await until(() => !demo.programRunning(), 'the demo program to end')
    await withCrashingProgram(async ({ proc, connections, webProcesses }) => {
      const before = connections()
      webProcesses().forEach(kill)
      // Real work connects to the service; a demo answers by itself.
      await until(() => connections() > before, 'the page to connect again')
      assert.match(proc.stderrText, /web process crashed; loading the page again/)
    }, home)
  })
})
