// A scanner's code typed through the X server while a dialog of the
// workplace is open, in the program's default mode and in wedge mode: a
// question is never answered by it (the document is not finished, released
// or changed), it refuses the code with the error sound and says so; a
// dialog that only shows (the photo, the camera) lets the code through to
// the document, which counts it. A worker's own Enter, pressed well after
// the scanner's last key, still answers the question. In the workplace
// itself a scanner's code counts however it ends (Enter, Tab, nothing) and
// however short it is (the connector's "ETR01X").
import { describe } from 'node:test'
import assert from 'node:assert/strict'
import { execFileSync } from 'node:child_process'
import { clickText, go, inDemo, routeIs } from './lib/demoProgram.mjs'
import { WATCH_SOUNDS, errorSoundLength, personEnter, scanRefused } from './lib/dialogScans.mjs'
import { scanShown } from './lib/scanShown.mjs'
import { focusWindow } from './lib/wedge.mjs'
import { typeText } from './lib/handKeys.mjs'
import { casesWithin } from './lib/cases.mjs'

const it = casesWithin(900_000)

// The demo's sample goods: a cable with room for more, the one scanned
// before each dialog (so that the card shows it), and the mouse scanned over
// the dialogs.
const CONNECTOR = '4601234567890'
const MOUSE = '4601234567895'

/** A worker's press: the engine gives a pressed button the focus. */
const press = (selector) =>
  `const b = document.querySelector('${selector}'); if (!b || b.disabled) return false; b.focus(); b.click(); return true`
const shown = (test) => `!!document.querySelector('[data-test="${test}"]')`
const focusInside = (test) =>
  `return document.querySelector('[data-test="${test}"]')?.contains(document.activeElement) === true`

/** What the scan could change: the route, the progress and the focused card. */
const STATE = `return [location.hash, ...['progress-line', 'focused-name', 'focused-count'].map((t) => document.querySelector('[data-test="' + t + '"]')?.innerText)].join(' | ')`

/** A worker's press on the button that reads `text`. */
const pressText = (text) =>
  `const b = [...document.querySelectorAll('button')].find((e) => e.innerText.trim() === ${JSON.stringify(text)}); if (!b) return false; b.focus(); b.click(); return true`

/** Opens a dialog with a worker's press (`opener`, a script) and waits until the dialog has the focus. */
async function openDialog(driver, opener, dialog) {
  await driver.waitFor(opener)
  await driver.waitFor(`return ${shown(dialog)}`)
  await driver.waitFor(focusInside(dialog))
}

/** Opens a document from its list by its counterparty, waiting until it can be scanned. */
async function openDocument(driver, type, counterparty) {
  await go(driver, '/menu', `!!document.querySelector('[data-type="${type}"]')`)
  await driver.execute(`document.querySelector('[data-type="${type}"]').click()`)
  await driver.waitFor(clickText('[data-test="doc-card"]', counterparty))
  await driver.waitFor(
    `return location.hash.startsWith('#/documents/') && ${shown('finish')} && !${shown('loading')}`,
  )
  // The card of the last scanned position, not the list.
  await driver.execute(press('[data-test="tab-scan"]'))
  await driver.waitFor(`return ${shown('focused-empty')} || ${shown('focused-card')}`)
}

/** The worker starts the document when it waits for a start: it is theirs to release then. */
function takeDocument(driver) {
  return driver.waitFor(`if (${shown('stage-release')}) return true
    document.querySelector('[data-test="stage-start"]')?.click()
    return false`)
}

/** Scans a position to the card and adds to it by hand until it is complete. */
async function complete(driver, code, name) {
  await scanShown(
    driver,
    code,
    `return !!document.querySelector('[data-test="focused-name"]')?.innerText.includes(${JSON.stringify(name)})`,
  )
  await driver.waitFor(`const [done, of] = document.querySelector('[data-test="focused-count"]').innerText.split('/')
    if (+done >= +of) return true
    document.querySelector('[data-test="plus"]').click()
    return false`)
}

/** Leaves the demo through its question and comes back with the roles switch `roles`. */
async function reenterDemo(driver, roles) {
  await go(driver, '/menu')
  await openDialog(driver, pressText('Выйти'), 'exit-dialog')
  await driver.waitFor(clickText('[data-test="exit-dialog"] button', 'Выйти'))
  await driver.waitFor(routeIs('/device-auth'))
  await driver.execute(`localStorage.setItem('vn_demo_roles', ${JSON.stringify(JSON.stringify(roles))})`)
  await driver.waitFor(clickText('button', 'Демо-режим'))
  await driver.waitFor(routeIs('/menu'))
}

/**
 * A question: the scan is refused in it and changes nothing (`kept` says
 * what the dialog still holds); then the worker's Enter and what it must lead to.
 */
async function question(driver, { dialog, errorLength, answered, kept = 'true' }) {
  const before = await driver.execute(STATE)
  await scanRefused(driver, dialog, MOUSE, errorLength)
  assert.equal(await driver.execute(`return ${shown(dialog)}`), true, `${dialog} stays open`)
  assert.equal(await driver.execute(STATE), before, `the scan changed nothing behind ${dialog}`)
  assert.equal(await driver.execute(`return ${kept}`), true, `the scan changed nothing in ${dialog}`)
  await personEnter(driver)
  await driver.waitFor(answered)
}

/** A dialog that only shows: the scan is counted as any scan; the worker's Enter answers nothing there. */
async function overlay(driver, { dialog, count }) {
  focusWindow(driver)
  await scanShown(
    driver,
    MOUSE,
    `return document.querySelector('[data-test="focused-count"]')?.innerText === '${count}' && document.querySelector('[data-test="focused-name"]')?.innerText.includes('Мышь')`,
  )
  assert.equal(await driver.execute(`return ${shown(dialog)}`), true, `${dialog} stays open`)
  await driver.waitFor(focusInside(dialog))
  await personEnter(driver)
  assert.equal(await driver.execute(`return ${shown(dialog)}`), true, `Enter leaves ${dialog} open`)
  execFileSync('xdotool', ['key', 'Escape'])
  await driver.waitFor(`return !${shown(dialog)}`)
}

/** The mouse's code, ended by the scanner as `ending` says, counts in the workplace. */
async function scanMouse(driver, count, ending) {
  await scanShown(
    driver,
    MOUSE,
    `return document.querySelector('[data-test="focused-count"]')?.innerText === '${count}' && document.querySelector('[data-test="focused-name"]')?.innerText.includes('Мышь')`,
    { ending },
  )
}

async function scanConnector(driver, count) {
  await scanShown(
    driver,
    CONNECTOR,
    `return document.querySelector('[data-test="focused-count"]')?.innerText === '${count}'`,
  )
}

const modes = [
  { name: 'the default mode', scannerMode: undefined },
  { name: 'wedge mode', scannerMode: 'wedge' },
]

describe('a scanner’s code over the workplace’s dialogs', () => {
  for (const { name, scannerMode } of modes) {
    it(`in ${name}`, async () => {
      await inDemo(
        async (driver) => {
          await driver.execute(WATCH_SOUNDS)
          const errorLength = await errorSoundLength(driver)
          focusWindow(driver)

          // Roles off: the photo, the camera, leaving unsaved and the finish confirmation.
          await openDocument(driver, 'receiving', 'АО Рога и Копыта')
          await scanConnector(driver, '1/3')
          await openDialog(driver, press('.focused-card__photo'), 'full-view')
          await overlay(driver, { dialog: 'full-view', count: '1/6' })
          await driver.execute(press('[data-test="collapse"]'))
          await openDialog(driver, press('[data-test="camera"]'), 'camera-overlay')
          await overlay(driver, { dialog: 'camera-overlay', count: '2/6' })
          await driver.execute(press('[data-test="expand"]'))
          const documentRoute = await driver.execute(`return location.hash`)
          // Scanners that end their codes with Tab, or with nothing at all.
          await scanMouse(driver, '3/6', '\t')
          await scanMouse(driver, '4/6', '')

          await scanConnector(driver, '2/3')
          await openDialog(driver, press('[data-test="back"]'), 'confirm-dialog')
          // Its Enter is the way to stay.
          await question(driver, {
            dialog: 'confirm-dialog',
            errorLength,
            answered: `return !${shown('confirm-dialog')} && location.hash === '${documentRoute}'`,
          })

          // The connector's short code of 6 characters counts it as its barcode does.
          await scanShown(
            driver,
            'ETR01X',
            `return document.querySelector('[data-test="focused-count"]')?.innerText === '3/3' && document.querySelector('[data-test="focused-name"]')?.innerText.includes('ETR-01')`,
          )

          // Without roles only a complete document can be finished.
          for (const [code, name] of [
            ['4601234567891', 'BTK-220'],
            ['4601234567893', 'USB-hub'],
            [MOUSE, 'Мышь'],
            ['4601234567896', 'Клавиатура'],
          ])
            await complete(driver, code, name)
          await openDialog(driver, press('[data-test="finish"]'), 'confirm-finish')
          await question(driver, {
            dialog: 'confirm-finish',
            errorLength,
            answered: `return location.hash.split('?')[0] === '#/documents'`,
          })

          await go(driver, '/settings?section=device', shown('deauthorize'))
          await openDialog(driver, press('[data-test="deauthorize"]'), 'deauthorize-dialog')
          // Its Enter is the way back; signing out is never a stray key.
          await question(driver, {
            dialog: 'deauthorize-dialog',
            errorLength,
            answered: `return !${shown('deauthorize-dialog')} && location.hash.startsWith('#/settings')`,
          })

          await go(driver, '/menu')
          await openDialog(driver, pressText('Выйти'), 'exit-dialog')
          await question(driver, {
            dialog: 'exit-dialog',
            errorLength,
            answered: `return !${shown('exit-dialog')} && location.hash === '#/menu'`,
          })

          // Roles on, the shortfall reason optional, a reason asked for every release.
          await reenterDemo(driver, {
            roles: ['collector'],
            settings: {
              shortfallReasonRequired: false,
              releaseReasonRequired: true,
              releaseReasons: ['Заболел'],
            },
          })
          await driver.execute(WATCH_SOUNDS)
          await openDocument(driver, 'order', 'ООО ТехноСнаб')
          await takeDocument(driver)
          await scanConnector(driver, '1/3')
          await openDialog(driver, press('[data-test="finish"]'), 'finish-dialog')
          await driver.waitFor(`return !document.querySelector('[data-test="finish-confirm"]').disabled`)
          await question(driver, {
            dialog: 'finish-dialog',
            errorLength,
            answered: `return location.hash.split('?')[0] === '#/documents'`,
          })

          await openDocument(driver, 'order', 'АО Рога и Копыта')
          await takeDocument(driver)
          await openDialog(driver, press('[data-test="stage-release"]'), 'release-reason')
          await driver.waitFor(`return document.activeElement?.placeholder === 'Или напишите свою'`)
          // The worker's own reason, typed by hand.
          focusWindow(driver)
          typeText('Обед', 300)
          const reason = `document.querySelector('[data-test="release-reason"] input').value`
          await driver.waitFor(`return ${reason} === 'Обед'`)
          await question(driver, {
            dialog: 'release-reason',
            errorLength,
            kept: `${reason} === 'Обед'`,
            answered: `return location.hash.split('?')[0] === '#/documents'`,
          })

          // The shortfall reason required: the worker's Enter is told a reason is missing.
          await reenterDemo(driver, { roles: ['collector'] })
          await driver.execute(WATCH_SOUNDS)
          await openDocument(driver, 'order', 'ООО ТехноСнаб')
          await takeDocument(driver)
          await scanConnector(driver, '1/3')
          await openDialog(driver, press('[data-test="finish"]'), 'finish-dialog')
          await driver.waitFor(`return !document.querySelector('[data-test="finish-confirm"]').disabled`)
          await question(driver, {
            dialog: 'finish-dialog',
            errorLength,
            answered: `return ${shown('finish-problem')} && ${shown('finish-dialog')}`,
          })
        },
        {
          // The engine's stand-in camera, so that "📷" is offered on a machine without one.
          env: { VARNOKET_TEST_CAMERA: '1' },
          // Without drafts, leaving a scanned document asks first.
          settings: {
            work: {
              saveDraft: false,
              ...(scannerMode ? { scannerMode } : {}),
            },
          },
        },
      )
    })
  }
})
