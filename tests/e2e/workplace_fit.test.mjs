// The workplace fits the window at every interface size, in the real
// program: the scan card's name, its count and "−"/"+", and the finish
// button all lie inside the window and none covers another, at the default
// window and at the smallest one. What the program says after a scan, and
// the Ozon note, move nothing the worker is about to press.
import { describe } from 'node:test'
import assert from 'node:assert/strict'
import { sleep } from './lib/webdriver.mjs'
import { clickText, go, inDemo, openSampleReceiving } from './lib/demoProgram.mjs'
import { scanShown } from './lib/scanShown.mjs'
import { casesWithin } from './lib/cases.mjs'

const it = casesWithin(300_000)

const SIZES = [
  [0.9, 'Компакт'],
  [1, 'Стандарт'],
  [1.2, 'Крупный'],
  [1.4, 'Макс'],
]
const WINDOWS = [
  [1100, 800],
  [900, 700],
]
// The demo's wireless mouse: the longest name, a picture, six to collect.
const MOUSE = '4601234567895'

async function setWindow(driver, width, height) {
  await driver.request('POST', driver.s('/window/rect'), { width, height })
  await driver.waitFor(`return innerWidth === ${width} && innerHeight === ${height}`)
}

async function chooseSize(driver, zoom, label) {
  await go(driver, '/settings?section=scale', `!!document.querySelector('[data-section="scale"] .vn-choice')`)
  await driver.waitFor(clickText('[data-section="scale"] .vn-choice', label))
  await driver.waitFor(
    `return getComputedStyle(document.documentElement).getPropertyValue('--ui-zoom').trim() === '${zoom}'`,
  )
}

/**
 * The boxes of the given elements in window pixels (this engine reports
 * boxes inside the zoomed frame in its own zoomed units), and whether each
 * is what lies under its own middle.
 */
const measure = (tests) => `
  const zoom = parseFloat(getComputedStyle(document.documentElement).getPropertyValue('--ui-zoom'))
  return Object.fromEntries(${JSON.stringify(tests)}.map((test) => {
    const el = document.querySelector('[data-test="' + test + '"]')
    if (!el) return [test, null]
    const r = el.getBoundingClientRect()
    const box = { left: r.left * zoom, top: r.top * zoom, right: r.right * zoom, bottom: r.bottom * zoom }
    const hit = document.elementFromPoint((box.left + box.right) / 2, (box.top + box.bottom) / 2)
    return [test, { ...box, onTop: !!hit && el.contains(hit) }]
  }))`

const CARD = ['focused-name', 'minus', 'focused-count', 'plus', 'finish']

const overlap = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom

function assertSameBoxes(before, after, at) {
  for (const test of Object.keys(before)) {
    for (const edge of ['left', 'top', 'right', 'bottom'])
      assert.ok(
        Math.abs(before[test][edge] - after[test][edge]) <= 1,
        `${test} moved ${at}: ${JSON.stringify([before[test], after[test]])}`,
      )
  }
}

describe('the workplace at every interface size', () => {
  it('shows the scan card and the finish button whole, and an answer to a scan moves neither', async () => {
    await inDemo(async (driver) => {
      for (const [width, height] of WINDOWS) {
        await setWindow(driver, width, height)
        for (const [zoom, label] of SIZES) {
          const at = `at ${label} in ${width} × ${height}`
          await chooseSize(driver, zoom, label)
          await openSampleReceiving(driver)
          await driver.execute(`document.querySelector('[data-test="tab-scan"]').click()`)
          await scanShown(
            driver,
            MOUSE,
            `return !!document.querySelector('[data-test="feedback"]') && !!document.querySelector('[data-test="focused-name"]')?.innerText.includes('Logitech')`,
          )
          const shown = await driver.execute(measure(CARD))
          for (const test of CARD) {
            const box = shown[test]
            assert.ok(box, `${test} is shown ${at}`)
            assert.ok(
              box.left >= 0 && box.top >= 0 && box.right <= width && box.bottom <= height,
              `${test} lies inside the window ${at}: ${JSON.stringify(box)}`,
            )
            assert.ok(box.onTop, `nothing covers ${test} ${at}`)
          }
          for (const [i, a] of CARD.entries())
            for (const b of CARD.slice(i + 1))
              assert.ok(!overlap(shown[a], shown[b]), `${a} and ${b} do not overlap ${at}`)
          // The answer goes after its two seconds; nothing moved meanwhile.
          await driver.waitFor(`return !document.querySelector('[data-test="feedback"]')`)
          assertSameBoxes(shown, await driver.execute(measure(CARD)), at)
        }
      }
    })
  })

  it('lays the Ozon note over the postings instead of pushing them down', async () => {
    await inDemo(async (driver) => {
      await go(driver, '/marketplaces/ozon', `!!document.querySelector('[data-test="ozon-refresh"]')`)
      await driver.waitFor(clickText('button', 'Собрано в Ozon'))
      await driver.waitFor(`return !!document.querySelector('[data-test="ozon-print"]')`)
      // The shipped posting settles in its place in the list first.
      const buttons = ['ozon-print', 'ozon-ship']
      let settled = null
      for (;;) {
        await sleep(500)
        const now = JSON.stringify(await driver.execute(measure(buttons)))
        if (now === settled) break
        settled = now
      }
      const shownBefore = await driver.execute(measure(buttons))
      await driver.execute(`document.querySelector('[data-test="ozon-print"]').click()`)
      await driver.waitFor(`return !!document.querySelector('[data-test="ozon-label-note"]')`)
      await sleep(300)
      assertSameBoxes(shownBefore, await driver.execute(measure(buttons)), 'when the note comes')
    })
  })
})
