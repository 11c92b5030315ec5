// A worker's own typing and a scanner's codes in the program's questions, on
// a Russian desktop against the stand-in service, in the default scanner
// mode and in wedge mode. A hand's keys work as typed however quickly its
// Enter follows them (the release reason, a new quantity typed over the old
// one); an Enter held down answers one question, never the next; a scanner's
// code, short or long, ended by Enter, CR LF or Tab, is refused aloud and
// changes nothing, and the worker's Enter then answers.
import { after, before, describe } from 'node:test'
import assert from 'node:assert/strict'
import { execFileSync, spawn } from 'node:child_process'
import { startService } from '../../testing/service/index.js'
import { CUP, prepareHome, startProgram, stopProgram } from './lib/keptProgram.mjs'
import { WATCH_SOUNDS, errorSoundLength, personEnter, scanRefused } from './lib/dialogScans.mjs'
import { scanUntil, focusWindow } from './lib/wedge.mjs'
import { typeText } from './lib/handKeys.mjs'
import { clickText } from './lib/demoProgram.mjs'
import { sleep, until } from './lib/webdriver.mjs'
import { casesWithin } from './lib/cases.mjs'

const it = casesWithin(600_000)

const RUSSIAN_DESKTOP = { LANG: 'ru_RU.UTF-8', LC_ALL: 'ru_RU.UTF-8', LANGUAGE: 'ru' }
// A code the documents do not hold: over a question it must change nothing wherever it would land.
const MOUSE = '4601234567895'
// Codes as scanners send them: long ones with their endings, short ones
// (a position's code, EAN-8 without its check digit) with Enter.
const SCANS = [
  ['a code ended by CR LF', MOUSE, '\r\n'],
  ['a code ended by Tab', MOUSE, '\t'],
  ['"VLT-08"', 'VLT-08', '\r'],
  ['a code of 7 digits', '4601234', '\r'],
]

const shown = (test) => `!!document.querySelector('[data-test="${test}"]')`
/** What a question holds: its fields' values, and the route behind it. */
const HELD = (test) => `const box = document.querySelector('[data-test="${test}"]')
  return JSON.stringify([[...box.querySelectorAll('input, select, textarea')].map((f) => f.value), location.hash])`

/**
 * A hand's keys through the X server, `gap` ms apart (xdotool spaces keys
 * by half its delay); its Enter follows when `enter` is 'press' (about the
 * gap later, as a worker who finished the word) or 'hold' (held down 1.5 s).
 */
async function typeByHand(text, gap, enter) {
  typeText(text, 2 * gap)
  if (enter === 'press') return execFileSync('xdotool', ['key', 'Return'])
  execFileSync('xdotool', ['keydown', 'Return'])
  await sleep(1500)
  execFileSync('xdotool', ['keyup', 'Return'])
}

function orders() {
  const order = (id, number) => ({
    id,
    type: 'order',
    number,
    date: '2026-01-10T09:00:00',
    status: 'pending',
  })
  const cups = () => [{ id: 'cup', name: 'Кружка', code: 'K-1', barcodes: [CUP], quantity: 5 }]
  return {
    pageSize: 50,
    documentLists: { order: [order('o1', '00001'), order('o2', '00002')] },
    documents: { o1: cups(), o2: cups() },
  }
}

async function openOrder(driver, number, id) {
  await driver.execute(`location.hash = '#/menu'`)
  await driver.waitFor(`return !!document.querySelector('[data-type="order"]')`)
  await driver.execute(`document.querySelector('[data-type="order"]').click()`)
  // The worker's documents are in assembly.
  await driver.waitFor(clickText('[data-choice="collecting"]', 'В сборке'))
  await driver.waitFor(clickText('[data-test="doc-card"]', number))
  await driver.waitFor(
    `return location.hash === '#/documents/${id}' && ${shown('progress-line')} && !${shown('loading')}`,
  )
  focusWindow(driver)
}

/** A worker's press: the engine gives a pressed button the focus. */
async function pressAndWait(driver, selector, dialog) {
  await driver.waitFor(
    `const b = document.querySelector('${selector}'); if (!b || b.disabled) return false; b.focus(); b.click(); return true`,
  )
  await driver.waitFor(
    `return ${shown(dialog)} && document.querySelector('[data-test="${dialog}"]').contains(document.activeElement)`,
  )
  focusWindow(driver)
}

/** Every scanner's code over the question: refused aloud, nothing in it or behind it changed. */
async function refusedEveryScan(driver, dialog, errorLength) {
  const before = await driver.execute(HELD(dialog))
  for (const [name, code, ending] of SCANS) {
    await scanRefused(driver, dialog, code, errorLength, { ending })
    // A late key of the code would land now.
    await sleep(300)
    assert.equal(await driver.execute(`return ${shown(dialog)}`), true, `${dialog} open after ${name}`)
    assert.equal(await driver.execute(HELD(dialog)), before, `${name} changed nothing in ${dialog}`)
  }
}

/** The quantity field has the focus, holding `value` selected whole: typing replaces it. */
const quantitySelected = (value) => `const f = document.querySelector('[data-test="edit-quantity-field"]')
  return !!f && document.activeElement === f && f.value === ${JSON.stringify(value)} && f.selectionStart === 0 && f.selectionEnd === f.value.length`

describe('a hand’s keys and a scanner’s in the questions', () => {
  let service

  before(async () => {
    service = await startService({ port: 0 })
  })
  after(async () => {
    await service?.close()
  })

  for (const [name, scannerMode] of [
    ['the default mode', null],
    ['wedge mode', 'wedge'],
  ]) {
    it(`in ${name}`, async () => {
      service.setFixtures(orders())
      service.desk({
        rolesEnabled: true,
        worker: { roles: ['collector'], activeRole: 'collector' },
        permissions: ['collect', 'closeShort', 'editQuantity'],
        controlSettings: { releaseReasonRequired: true, releaseReasons: ['Заболел'] },
        stages: {
          o1: { stage: 'collecting', collector: { id: 'w1', name: 'Иван Петров' } },
          o2: { stage: 'collecting', collector: { id: 'w1', name: 'Иван Петров' } },
        },
      })
      const home = prepareHome(service, { scannerMode })
      Object.assign(home.env, RUSSIAN_DESKTOP)
      let driver
      try {
        driver = await startProgram(home)
        await driver.execute(WATCH_SOUNDS)
        const errorLength = await errorSoundLength(driver)
        await openOrder(driver, '00001', 'o1')
        await scanUntil(driver, CUP, '✅ Кружка (1/5)')
        const sent = () =>
          service.received().filter((m) => m.c === 'documentPositionQuantity' && m.p.documentId === 'o1')
        const sentBefore = sent().length

        const sentNow = () =>
          sent()
            .slice(sentBefore)
            .map((m) => [m.p.quantity, m.p.confirmOver ?? false])
        const openQuantity = async () => {
          await pressAndWait(driver, '[aria-label="Править позицию: Кружка"]', 'position-edit')
          await driver.waitFor(clickText('[data-test="position-edit"] button', 'Изменить количество'))
        }

        // "Новое количество" opens on 5, selected: scanners' codes change
        // nothing in it, and the worker's "4" typed over it is saved as 4.
        await driver.execute(`document.querySelector('[data-test="tab-list"]').click()`)
        await openQuantity()
        await driver.waitFor(quantitySelected('5'))
        await refusedEveryScan(driver, 'position-edit', errorLength)
        assert.equal(await driver.execute(quantitySelected('5')), true, 'the codes left 5 selected')
        assert.deepEqual(sentNow(), [], 'no code was saved as a quantity')
        focusWindow(driver)
        await typeByHand('4', 100, 'press')
        await driver.waitFor(`return !${shown('position-edit')}`)
        assert.deepEqual(sentNow(), [[4, false]])

        // A new quantity typed by hand, its Enter right after the "2" and
        // held down: the quantity is saved as typed, and the question it leads
        // to waits for the worker's own Enter.
        await openQuantity()
        await driver.waitFor(quantitySelected('4'))
        focusWindow(driver)
        await typeByHand('12', 100, 'hold')
        await driver.waitFor(`return ${shown('edit-over')}`)
        await sleep(500)
        assert.deepEqual(
          sentNow(),
          [
            [4, false],
            [12, false],
          ],
          'the held Enter saved 12 once and confirmed nothing',
        )
        await refusedEveryScan(driver, 'position-edit', errorLength)
        // "Нет" gives the field back to the worker's keys, and their Enter saves again.
        await driver.waitFor(clickText('[data-test="position-edit"] button', 'Нет'))
        await driver.waitFor(quantitySelected('12'))
        await personEnter(driver)
        await driver.waitFor(`return ${shown('edit-over')}`)
        await personEnter(driver)
        await driver.waitFor(`return !${shown('position-edit')}`)
        assert.deepEqual(sentNow(), [
          [4, false],
          [12, false],
          [12, false],
          [12, true],
        ])

        // The shortfall question: scanners are refused, the worker's Enter finishes.
        await driver.execute(`document.querySelector('[data-test="tab-scan"]')?.click()`)
        await pressAndWait(driver, '[data-test="finish"]', 'finish-dialog')
        await driver.waitFor(`return !document.querySelector('[data-test="finish-confirm"]').disabled`)
        await refusedEveryScan(driver, 'finish-dialog', errorLength)
        await personEnter(driver)
        await driver.waitFor(`return location.hash.split('?')[0] === '#/documents'`)

        // The release reason: scanners are refused, a hand's reason typed 130 ms
        // a key with its Enter right after is sent whole.
        await openOrder(driver, '00002', 'o2')
        await pressAndWait(driver, '[data-test="stage-release"]', 'release-reason')
        await refusedEveryScan(driver, 'release-reason', errorLength)
        await driver.execute(`document.querySelector('[data-test="release-reason"] input').focus()`)
        focusWindow(driver)
        await typeByHand('обед', 130, 'press')
        await driver.waitFor(`return !${shown('release-reason')}`)
        assert.deepEqual(service.deskState().stages.o2.releases, [{ reason: 'обед', auto: false }])
      } finally {
        await stopProgram(driver)
        await home.remove()
      }
    })
  }
})

// The letters themselves, before any program: a window that reads its keys
// only after they were typed, as a busy computer's program does, still gets
// each Russian letter the hand typed.
describe('a Russian hand’s letters', () => {
  it('reach a window that reads its keys late', async () => {
    const window = spawn('stdbuf', ['-oL', 'xev', '-event', 'keyboard'], {
      stdio: ['ignore', 'pipe', 'ignore'],
    })
    let shown = ''
    window.stdout.setEncoding('utf8').on('data', (text) => (shown += text))
    const typed = () =>
      [...shown.matchAll(/KeyPress event[^]*?XLookupString gives \d+ bytes: (?:\([^)]*\) "([^"]*)")?/g)]
        .map((press) => press[1] ?? '·')
        .join('')
    try {
      const id = execFileSync('xdotool', ['search', '--sync', '--name', 'Event Tester'], { encoding: 'utf8' })
        .trim()
        .split('\n')[0]
      execFileSync('xdotool', ['windowfocus', '--sync', id])
      window.kill('SIGSTOP')
      typeText('Обед', 100)
      window.kill('SIGCONT')
      await until(() => typed().length >= 4, 'the four letters read')
      assert.equal(typed(), 'Обед')
    } finally {
      window.kill('SIGKILL')
    }
  })
})
