// Every dialog takes the keyboard, in the real program with keys typed
// through the X server: the focus is inside it, a worker's Enter presses its
// default button, Esc cancels where it can, and no key reaches the screen
// behind; a scanner's code answers no question (it is refused aloud in it).
// The shift times of the timesheet take typed digits as every other field does.
import { after, before, describe } from 'node:test'
import assert from 'node:assert/strict'
import { execFileSync } from 'node:child_process'
import { startService } from '../../testing/service/index.js'
import { signIn } from './lib/standInProgram.mjs'
import { Driver, privateHome, sleep } from './lib/webdriver.mjs'
import { clickText, go, inDemo, openSampleReceiving, routeIs } from './lib/demoProgram.mjs'
import { WATCH_SOUNDS, errorSoundLength, personEnter, scanRefused } from './lib/dialogScans.mjs'
import { scanShown } from './lib/scanShown.mjs'
import { focusWindow } from './lib/wedge.mjs'
import { casesWithin } from './lib/cases.mjs'

const it = casesWithin(300_000)

/** A worker's press: the engine gives a pressed button the focus. */
const press = (selector) => `const b = document.querySelector('${selector}'); b.focus(); b.click()`

const shown = (test) => `return !!document.querySelector('[data-test="${test}"]')`
const gone = (test) => `return !document.querySelector('[data-test="${test}"]')`
const focusInside = (test) =>
  `return document.querySelector('[data-test="${test}"]')?.contains(document.activeElement) === true`

const key = (name) => execFileSync('xdotool', ['key', name])
/** A worker's typing, at a hand's pace: four keys a few milliseconds apart are a scanner's code. */
const type = (text) => execFileSync('xdotool', ['type', '--delay', '200', '--', text])

/** Opens a dialog by a worker's press and checks it has the focus. */
async function openDialog(driver, button, dialog) {
  await driver.waitFor(`return !!document.querySelector('${button}')`)
  await driver.execute(press(button))
  await driver.waitFor(shown(dialog))
  await driver.waitFor(focusInside(dialog))
  focusWindow(driver)
}

describe('dialogs and the keyboard in the program', () => {
  it('in the demo: the camera, signing out and a shift correction answer Enter and Esc', async () => {
    await inDemo(
      async (driver) => {
        // Each dialog: how to reach it, how to open it, and what Enter and Esc do there.
        const dialogs = [
          {
            name: 'the camera overlay',
            reach: async () => {
              await openSampleReceiving(driver)
              await driver.execute(press('[data-test="collapse"]'))
            },
            open: '[data-test="camera"]',
            dialog: 'camera-overlay',
            enterCloses: false,
          },
          {
            name: '"Разавторизоваться?"',
            reach: () => go(driver, '/settings?section=device', shown('deauthorize').slice(7)),
            open: '[data-test="deauthorize"]',
            dialog: 'deauthorize-dialog',
            // Its default is the way out: signing out is never a stray Enter.
            enterCloses: true,
          },
          {
            name: '"Исправить смену"',
            reach: () => go(driver, '/settings/timesheet', shown('shift-fix').slice(7)),
            open: '[data-test="shift-fix"]',
            dialog: 'shift-edit',
            enterCloses: false,
          },
        ]
        for (const { name, reach, open, dialog, enterCloses } of dialogs) {
          await reach()
          const route = await driver.execute(`return location.hash`)
          await openDialog(driver, open, dialog)
          if (enterCloses) {
            key('Return')
            await driver.waitFor(gone(dialog))
            assert.equal(await driver.execute(`return location.hash`), route, `Enter in ${name}`)
            await openDialog(driver, open, dialog)
          }
          key('Escape')
          await driver.waitFor(gone(dialog))
          assert.equal(await driver.execute(`return location.hash`), route, `Esc in ${name}`)
        }
      },
      // The engine's stand-in camera, so that "📷" is offered on a machine without one.
      { admin: true, env: { VARNOKET_TEST_CAMERA: '1' } },
    )
  })

  it('takes a shift time typed as digits, in parts or with its colon', async () => {
    await inDemo(
      async (driver) => {
        await go(driver, '/settings/timesheet', shown('shift-fix').slice(7))
        const typings = [
          [['1930'], '19:30'],
          [['20', '15'], '20:15'],
          [['21:45'], '21:45'],
        ]
        // The card of the corrected shift, wherever the list puts it.
        const corrected = (end) =>
          `return [...document.querySelectorAll('[data-test="shift-card"]')].some((c) => c.querySelector('[data-test="shift-start-cell"]').innerText === '08:00' && c.querySelector('[data-test="shift-end-cell"]').innerText === '${end}')`
        for (const [parts, end] of typings) {
          await driver.execute(press('[data-test="shift-card"] [data-test="shift-fix"]'))
          await driver.waitFor(shown('shift-edit'))
          await driver.execute(`document.querySelector('[data-test="shift-start"]').focus()`)
          focusWindow(driver)
          key('ctrl+a')
          type('0800')
          key('Tab')
          key('ctrl+a')
          for (const part of parts) {
            type(part)
            await sleep(300)
          }
          // The engine may still be drawing the last keys.
          await driver.waitFor(
            `return ['shift-start', 'shift-end'].map((t) => document.querySelector('[data-test="' + t + '"]').value).join(' ') === '08:00 ${end}'`,
          )
          key('Return')
          await driver.waitFor(gone('shift-edit'))
          await driver.waitFor(corrected(end))
        }
      },
      { admin: true },
    )
  })

  describe('against the stand-in service', () => {
    let service
    before(async () => {
      service = await startService({ port: 0 })
    })
    after(async () => {
      await service?.close()
    })

    for (const scannerMode of ['manual', 'wedge']) {
      it(`in ${scannerMode} mode the withdrawal question and the finish confirmation refuse a scan; the queued note answers Enter`, async () => {
        const GTIN = '04601234567890'
        service.setFixtures({
          pageSize: 50,
          documentLists: {
            shipment: [
              { id: 's1', type: 'shipment', number: '00009', date: '2026-01-10T09:00:00', status: 'pending' },
            ],
          },
          documents: {
            s1: [{ id: 'tea', name: 'Чай', code: 'T-2', barcodes: [GTIN], quantity: 1, markable: true }],
          },
        })
        service.configure({
          whoAmI: {
            fullName: 'Иван Петров',
            moysklad: true,
            features: { withdrawOnRetail: true, askBeforeWithdraw: true },
          },
        })
        const home = privateHome()
        Object.assign(home.env, { VARNOKET_SERVICE_URL: service.url, VARNOKET_WEB_HOST: service.url })
        signIn(home, service, { sub: `dialog-worker-${scannerMode}`, settings: { work: { scannerMode } } })
        const driver = await Driver.start(home.env)
        try {
          await driver.newSession()
          await driver.waitFor(routeIs('/menu'))
          await driver.execute(`document.querySelector('[data-type="shipment"]').click()`)
          await driver.waitFor(shown('doc-card'))
          await driver.execute(`document.querySelector('[data-test="doc-card"]').click()`)
          await driver.waitFor(routeIs('/documents/s1'))
          await driver.waitFor(`return ${shown('progress-line').slice(7)} && ${gone('loading').slice(7)}`)
          focusWindow(driver)
          await scanShown(
            driver,
            `01${GTIN}21SERIALDIALOG1`,
            `return document.querySelector('[data-test="progress-line"]').innerText === 'Собрано 1 из 1 позиций'`,
          )
          await driver.waitFor(`return !document.querySelector('[data-test="finish"]').disabled`)
          await driver.execute(`window.finishPresses = 0
          document.querySelector('[data-test="finish"]').addEventListener('click', () => window.finishPresses++)`)

          await driver.execute(WATCH_SOUNDS)
          const errorLength = await errorSoundLength(driver)
          await openDialog(driver, '[data-test="finish"]', 'withdraw-dialog')
          // A scan into the question: it answers nothing, finishes nothing and is refused aloud.
          await scanRefused(driver, 'withdraw-dialog', `01${GTIN}21SERIALDIALOG2`, errorLength)
          assert.equal(await driver.execute(`return window.finishPresses`), 1)
          assert.equal(await driver.execute(focusInside('withdraw-dialog')), true)
          assert.equal(
            await driver.execute(`return document.querySelector('[data-test="progress-line"]').innerText`),
            'Собрано 1 из 1 позиций',
          )
          // Two answers of equal weight: the worker's Enter chooses neither.
          await personEnter(driver)
          assert.equal(await driver.execute(`return ${shown('withdraw-dialog').slice(7)}`), true)
          await driver.waitFor(clickText('[data-test="withdraw-dialog"] button', 'Не выводить'))

          // The finish confirmation: a scan does not confirm it; the worker's
          // Enter does, and the service never answers, so the document is kept on the device.
          await driver.waitFor(focusInside('confirm-finish'))
          const completions = () => service.received().filter((m) => m.c === 'completeDocument').length
          const before = completions()
          await scanRefused(driver, 'confirm-finish', `01${GTIN}21SERIALDIALOG3`, errorLength)
          assert.equal(completions(), before)
          service.script('completeDocument', [{ drop: true }])
          await personEnter(driver)
          const queued = `return document.querySelector('[data-test="queued-note"]')?.innerText === '📦 Документ сохранен на устройстве и уйдет сам, как появится связь.' && !document.querySelector('[data-test="finish-confirm"]').disabled`
          await driver.waitFor(queued)
          assert.equal(await driver.execute(focusInside('confirm-finish')), true)
          // Enter tries again ("Повторить"), and this time the service takes it.
          focusWindow(driver)
          key('Return')
          await driver.waitFor(`return document.querySelector('[data-test="finish-confirm"]').disabled`)
          await driver.waitFor(`return location.hash.split('?')[0] === '#/documents'`, 90000)
          assert.ok(completions() >= before + 2)
        } finally {
          await driver.stop()
          await home.remove()
        }
      })
    }
  })
})
