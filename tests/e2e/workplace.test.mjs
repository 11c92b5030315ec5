// The workplace in the real program, as a worker uses it: sign in against
// the stand-in service, open a document, type codes into the window as a
// keyboard-wedge scanner does, and kill the program hard right after: no
// scan and no queued completion may be lost.
import { after, before, describe } from 'node:test'
import assert from 'node:assert/strict'
import { execFileSync } from 'node:child_process'
import { rmSync } from 'node:fs'
import { join } from 'node:path'
import { startService } from '../../testing/service/index.js'
import { Driver, privateHome, sleep, until } from './lib/webdriver.mjs'
import { signIn } from './lib/standInProgram.mjs'
import { killProgram } from './lib/processes.mjs'
import { focusWindow, scanUntil, typeCode } from './lib/wedge.mjs'
import { REFUSED, personEnter } from './lib/dialogScans.mjs'
import { casesWithin } from './lib/cases.mjs'

const it = casesWithin(840_000)

const IDENTIFIER = 'com.dremholt.varnoket-mobile'
const GTIN = '04601234567890'
const items = [
  {
    id: 'cup',
    name: 'Кружка',
    code: 'K-1',
    barcodes: ['4600000000011'],
    quantity: 3,
  },
  {
    id: 'tea',
    name: 'Чай',
    code: 'T-2',
    barcodes: [GTIN],
    quantity: 2,
    markable: true,
  },
]
const order = {
  id: 'o1',
  type: 'order',
  number: '00001',
  date: '2026-01-10T09:00:00',
  status: 'pending',
}

const routeIs = (path) => `return location.hash === '#${path}'`

describe('the workplace in the program', () => {
  let service

  before(async () => {
    service = await startService({ port: 0 })
  })
  after(async () => {
    await service?.close()
  })

  /** The scanner mode is left to the program's default unless one is given. */
  function prepareHome({ scannerMode = 'wedge' } = {}) {
    const home = privateHome()
    Object.assign(home.env, {
      VARNOKET_SERVICE_URL: service.url,
      VARNOKET_WEB_HOST: service.url,
    })
    signIn(home, service, { sub: 'xvfb-worker', settings: scannerMode && { work: { scannerMode } } })
    return home
  }

  async function startProgram(home) {
    const driver = await Driver.start(home.env)
    await driver.newSession()
    await driver.waitFor(routeIs('/menu'))
    return driver
  }

  async function openDocument(driver) {
    await driver.execute(`document.querySelector('[data-type="order"]').click()`)
    await driver.waitFor(`return !!document.querySelector('[data-test="doc-card"]')`)
    await driver.execute(`document.querySelector('[data-test="doc-card"]').click()`)
    await driver.waitFor(routeIs('/documents/o1'))
    await driver.waitFor(
      `return !!document.querySelector('[data-test="progress-line"]') && !document.querySelector('[data-test="loading"]')`,
    )
    focusWindow(driver)
  }

  /**
   * A kill -9 may take the engine's last delayed batch of localStorage (seen
   * with values 300 ms old); loseLocalStorage takes all of it, so that only
   * the durable copy can bring the work back.
   */
  async function restart(driver, home, { loseLocalStorage = false } = {}) {
    killProgram(driver)
    driver.proc.kill()
    if (loseLocalStorage) {
      rmSync(join(home.env.XDG_DATA_HOME, IDENTIFIER, 'localstorage'), {
        recursive: true,
        force: true,
      })
    }
    await sleep(500)
    return startProgram(home)
  }

  it('keeps every scan typed into the window when the program is killed 300 ms later', async () => {
    service.setFixtures({
      pageSize: 50,
      documentLists: { order: [order] },
      documents: { o1: items },
    })
    const home = prepareHome()
    let driver = await startProgram(home)
    try {
      await openDocument(driver)
      await scanUntil(driver, '4600000000011', '✅ Кружка (1/3)')
      await scanUntil(driver, '4600000000011', '✅ Кружка (2/3)')
      await scanUntil(driver, `01${GTIN}21SERIALXVFB01`, '✅ Чай (1/2)')
      // Long enough for the engine's own delayed write of localStorage; the
      // last scan then has only the durable copy to survive the kill.
      await sleep(2500)
      await scanUntil(driver, `01${GTIN}21SERIALXVFB02`, '✅ Чай (2/2)')
      await sleep(300)
      driver = await restart(driver, home, { loseLocalStorage: true })
      await openDocument(driver)
      await driver.execute(`document.querySelector('[data-test="tab-list"]').click()`)
      const counts = await driver.waitFor(
        `const c = [...document.querySelectorAll('[data-test="row-count"]')].map((e) => e.innerText).sort(); return c.length === 2 && c`,
      )
      assert.deepEqual(counts, ['2/2', '2/3'])
      // The marks came back too: the same mark is refused as a repeat.
      focusWindow(driver)
      await scanUntil(driver, `01${GTIN}21SERIALXVFB02`, 'Этот код уже сканировали: Чай')
    } finally {
      await driver.stop()
      await home.remove()
    }
  })

  it('delivers once a completion queued offline, even when the program is killed right after', async () => {
    service.reset()
    service.setFixtures({
      pageSize: 50,
      documentLists: { order: [order] },
      documents: { o1: items.slice(0, 1) },
    })
    const home = prepareHome()
    let driver = await startProgram(home)
    try {
      await openDocument(driver)
      // As a worker does: the next code once the last one was taken.
      for (let i = 1; i <= 3; i++) await scanUntil(driver, '4600000000011', `✅ Кружка (${i}/3)`)
      await driver.waitFor(
        `return document.querySelector('[data-test="progress-line"]').innerText === 'Собрано 1 из 1 позиций'`,
      )
      service.setOffline(true)
      await driver.execute(`document.querySelector('[data-test="finish"]').click()`)
      await driver.waitFor(
        `return !!document.querySelector('[data-test="confirm-finish"] [data-test="finish-confirm"]')`,
      )
      await driver.execute(
        `document.querySelector('[data-test="confirm-finish"] [data-test="finish-confirm"]').click()`,
      )
      await driver.waitFor(
        `return document.querySelector('[data-test="queued-note"]')?.innerText === '📦 Документ сохранен на устройстве и уйдет сам, как появится связь.'`,
      )
      assert.equal(service.received().filter((m) => m.c === 'completeDocument').length, 0)
      // Under the offline banner the worker goes on: its dot pulses between
      // two looks, as this engine would otherwise repaint the page every frame.
      await driver.waitFor(`return !!document.querySelector('[data-test="offline-banner"]')`)
      const looks = await driver.executeAsync(`
        const dot = document.querySelector('.offline-banner__dot')
        const seen = new Set()
        const end = performance.now() + 2500
        while (performance.now() < end) {
          seen.add(getComputedStyle(dot).opacity)
          await new Promise((r) => requestAnimationFrame(r))
        }
        return [...seen].sort()`)
      assert.deepEqual(looks.ok, ['0.3', '1'])
      driver = await restart(driver, home, { loseLocalStorage: true })
      service.setOffline(false)
      await until(() => service.received().some((m) => m.c === 'completeDocument'), 'the completion sent')
      await sleep(2000)
      const sent = service.received().filter((m) => m.c === 'completeDocument')
      assert.equal(sent.length, 1)
      assert.deepEqual(sent[0].p.items, [{ positionId: 'cup', quantity: 3, marks: [] }])
    } finally {
      await driver.stop()
      await home.remove()
    }
  })

  it('counts scans in the default mode whatever has the focus, and dialogs take the keyboard', async () => {
    const JAM = '04607654321098'
    service.reset()
    service.setFixtures({
      pageSize: 50,
      documentLists: { order: [order] },
      documents: {
        o1: [
          items[0],
          {
            id: 'jam',
            name: 'Варенье',
            code: 'J-3',
            barcodes: [JAM],
            quantity: 1,
          },
        ],
      },
    })
    const home = prepareHome({ scannerMode: null })
    const driver = await startProgram(home)
    const press = (selector) => `const b = document.querySelector('${selector}'); b.focus(); b.click()`
    const active = `return document.activeElement?.dataset.test ?? document.activeElement?.tagName`
    try {
      await openDocument(driver)
      assert.equal(await driver.execute(active), 'manual-field')
      assert.equal(await driver.execute(`return document.activeElement.readOnly`), true)
      // A pressed button keeps the focus in the engine; the scan must still count.
      const cases = [
        [press('[data-test="tab-scan"]'), '4600000000011', '✅ Кружка (1/3)'],
        [press('[data-test="tab-list"]'), '4600000000011', '✅ Кружка (2/3)'],
        // Goods the service says nothing about may carry marking codes.
        [`document.body.focus()`, `01${JAM}21SERIALJAM01`, '✅ Варенье (1/1)'],
        [
          `${press('[data-test="collapse"]')}; document.querySelector('[data-test="expand"]').focus()`,
          '4600000000011',
          '✅ Кружка (3/3)',
        ],
      ]
      for (const [setup, code, feedback] of cases) {
        await driver.execute(setup)
        focusWindow(driver)
        await scanUntil(driver, code, feedback)
      }
      await driver.execute(press('[data-test="expand"]'))
      await driver.execute(press('[data-test="tab-scan"]'))
      await driver.waitFor(`return !!document.querySelector('[data-test="minus"]')`)
      await driver.execute(press('[data-test="minus"]'))
      await driver.waitFor(`return document.activeElement?.dataset.test === 'manual-field'`)
      await driver.execute(press('[data-test="plus"]'))
      await driver.waitFor(`return document.activeElement?.dataset.test === 'manual-field'`)

      const dialogShown = `return document.querySelector('[data-test="confirm-finish"]')?.contains(document.activeElement) === true`
      await driver.execute(press('[data-test="finish"]'))
      await driver.waitFor(dialogShown)
      focusWindow(driver)
      execFileSync('xdotool', ['key', 'Escape'])
      await driver.waitFor(`return !document.querySelector('[data-test="confirm-finish"]')`)
      await driver.execute(press('[data-test="finish"]'))
      await driver.waitFor(dialogShown)
      // A scan into the open dialog answers nothing: it is refused there, and
      // the worker's own Enter afterwards confirms.
      focusWindow(driver)
      typeCode('4600000000011')
      await driver.waitFor(
        `return document.querySelector('[data-test="confirm-finish"] [data-test="scan-refused"]')?.innerText === ${JSON.stringify(REFUSED)}`,
      )
      assert.equal(await driver.execute(routeIs('/documents')), false)
      await personEnter(driver)
      await driver.waitFor(routeIs('/documents'))
      await until(() => service.received().some((m) => m.c === 'completeDocument'), 'the completion sent')
      const sent = service.received().filter((m) => m.c === 'completeDocument')
      assert.equal(sent.length, 1)
      assert.deepEqual(
        sent[0].p.items.map((i) => [i.positionId, i.quantity]),
        [
          ['cup', 3],
          ['jam', 1],
        ],
      )
    } finally {
      await driver.stop()
      await home.remove()
    }
  })

  it('delivers once, without a restart, a finish retried after a page was never answered', async () => {
    service.reset()
    const many = Array.from({ length: 60 }, (_, i) => ({
      id: `p${i}`,
      name: `Товар ${i}`,
      barcodes: [String(4600000300000 + i)],
      quantity: 1,
    }))
    service.setFixtures({ pageSize: 100, documentLists: { order: [order] }, documents: { o1: many } })
    // The first page is taken, the second never answered.
    service.script('completeDocument', [{ payload: { accepted: true } }, { drop: true }])
    const home = prepareHome()
    const driver = await startProgram(home)
    try {
      // The worker's 60 scans, put in place as the kept progress.
      const checked = Object.fromEntries(many.map((item) => [item.id, 1]))
      const progress = JSON.stringify({ checked, marks: {}, updatedAt: Date.now() })
      await driver.execute(`localStorage.setItem('vn_scan_state:o1', ${JSON.stringify(progress)})`)
      await openDocument(driver)
      await driver.waitFor(
        `return document.querySelector('[data-test="progress-line"]').innerText === 'Собрано 60 из 60 позиций'`,
      )
      await driver.execute(`document.querySelector('[data-test="finish"]').click()`)
      const confirm = `document.querySelector('[data-test="confirm-finish"] [data-test="finish-confirm"]')`
      await driver.waitFor(`return !!${confirm}`)
      await driver.execute(`${confirm}.click()`)
      await driver.waitFor(`return !!document.querySelector('[data-test="queued-note"]')`)
      await driver.waitFor(`return !${confirm}.disabled`)
      await driver.execute(`${confirm}.click()`)
      await driver.waitFor(`return location.hash.split('?')[0] === '#/documents'`)
      const state = service.completionsState()
      assert.equal(state.completed.o1, 1)
      assert.equal(state.finishes.o1.length, 1)
      await driver.waitFor(`return localStorage.getItem('vn_send_queue') === '[]'`)
      assert.equal(await driver.execute(`return localStorage.getItem('vn_send_queue')`), '[]')
      assert.equal(service.completionsState().completed.o1, 1)
    } finally {
      await driver.stop()
      await home.remove()
    }
  })
})
