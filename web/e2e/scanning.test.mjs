// Scanner input and the camera scanner in Chromium: a real keyboard for the
// wedge, and Chromium's fake camera playing a clip of a generated barcode.
import assert from 'node:assert/strict'
import { join } from 'node:path'
import { after, afterEach, before, describe, test } from 'node:test'
import { writeBarcodeClip } from './support/barcodeClip.mjs'
import { scanCode } from './support/scanner.mjs'
import { startHarness, waitForReceived, waitForRoute } from './support/harness.mjs'

const EAN13 = '4006381333931'
const DATAMATRIX = '0104601234567890215Ab1cD'
const BADGE = '111111'
/** How long the camera keeps a code it read from being taken again. */
const SCAN_LOCK_MS = 1800

let h
const cameras = {}

/** A Chromium whose only camera shows the given clip. */
async function cameraBrowser(clip) {
  return h.launchBrowser(['--use-fake-device-for-media-stream', `--use-file-for-fake-video-capture=${clip}`])
}

before(async () => {
  h = await startHarness({ fixtures: ['scanning'] })
  const clips = {
    ean13: ['ean13', EAN13],
    datamatrix: ['datamatrix', DATAMATRIX],
    qr: ['qrcode', BADGE],
  }
  for (const [name, [bcid, text]] of Object.entries(clips)) {
    cameras[name] = await cameraBrowser(await writeBarcodeClip(join(h.temp, `${name}.y4m`), bcid, text))
  }
})
after(async () => {
  await h?.close()
})
afterEach(() => h.service.reset())

function fixture(query) {
  return `/fixtures/scanning/index.html?${query}`
}

async function scans(page) {
  return page
    .locator('[data-test="scans"] li')
    .evaluateAll((items) => items.map((li) => JSON.parse(li.textContent)))
}

/** Each scan's code and the page's time (performance.now) it came at, read at one moment. */
async function timedScans(page) {
  return page
    .locator('[data-test="scans"] li')
    .evaluateAll((items) =>
      items.map((li) => ({ code: JSON.parse(li.textContent), at: Number(li.dataset.at) })),
    )
}

async function waitForScans(page, count, timeout = 60000) {
  await page
    .locator('[data-test="scans"] li')
    .nth(count - 1)
    .waitFor({ timeout })
  return scans(page)
}

/**
 * Scans as a worker does: once more when the beep did not come right. A
 * scanner sends its keys within milliseconds; the test's keys travel one
 * command at a time, and on a busy machine a pause between them can pass the
 * wedge's idle time and cut the code in two.
 */
async function wedgeScan(page, expected, keys) {
  let got = []
  for (let attempt = 0; attempt < 3; attempt++) {
    const before = (await scans(page)).length
    await keys()
    await waitForScans(page, before + 1)
    // A cut code shows a second piece after the idle time.
    await page.waitForTimeout(400)
    got = (await scans(page)).slice(before)
    if (got.length === 1 && got[0] === expected) return
  }
  assert.deepEqual(got, [expected])
}

describe('camera scanner', () => {
  for (const [name, code] of [
    ['ean13', EAN13],
    ['datamatrix', DATAMATRIX],
  ]) {
    test(`reads ${name} from the camera once while it stays in view`, async () => {
      const { page, context } = await h.open({
        on: cameras[name],
        permissions: ['camera'],
        path: fixture('mode=camera'),
      })
      await page.locator('[data-test="camera-open"]').click()
      assert.equal((await waitForScans(page, 1))[0], code)
      const shown = code.length > 20 ? `${code.slice(0, 20)}…` : code
      assert.equal(await page.locator('[data-test="camera-status"]').innerText(), shown)
      // The code stays in front of the lens: the lock keeps it from being taken
      // again before its time is up. The times are the page's own, so a busy
      // machine that runs this test slowly sees the same.
      const [first] = await timedScans(page)
      await page.waitForFunction((at) => globalThis.performance.now() > at, first.at + 800)
      const read = await timedScans(page)
      assert.deepEqual(
        read.map((scan) => scan.code),
        read.map(() => code),
      )
      const times = read.map((scan) => scan.at)
      // The page's clock is coarsened to a fraction of a millisecond.
      const gaps = times.slice(1).map((at, i) => at - times[i])
      assert.ok(
        gaps.every((gap) => gap >= SCAN_LOCK_MS - 1),
        `taken again after ${gaps.join(', ')} ms`,
      )
      await context.close()
    })
  }

  test('a denied camera shows the permission text and no scan', async () => {
    const { page, context } = await h.open({ on: cameras.ean13, path: fixture('mode=camera') })
    await page.locator('[data-test="camera-open"]').click()
    const error = page.locator('[data-test="camera-error"]')
    await error.waitFor()
    assert.equal(await error.innerText(), 'Нет доступа к камере. Разрешите в настройках браузера.')
    assert.equal(await page.locator('[data-test="camera-open"]').isVisible(), true)
    assert.deepEqual(await scans(page), [])
    await context.close()
  })

  test('the overlay limited to QR codes ignores a barcode; cancelling stops the camera', async () => {
    const { page, context } = await h.open({
      on: cameras.ean13,
      permissions: ['camera'],
      path: fixture('mode=overlay&formats=QR_CODE'),
    })
    await page.locator('[data-test="camera-hint"]').waitFor()
    await page.waitForFunction(() => globalThis.document.querySelector('video')?.srcObject?.active === true)
    await page.evaluate(() => (globalThis.__stream = globalThis.document.querySelector('video').srcObject))
    await page.waitForTimeout(1500)
    assert.deepEqual(await scans(page), [])
    await page.getByRole('button', { name: '✕ Отмена' }).click()
    await page.locator('[data-test="closed"]').waitFor()
    const ended = await page.evaluate(() =>
      globalThis.__stream.getTracks().every((t) => t.readyState === 'ended'),
    )
    assert.ok(ended, 'the camera is off after cancelling')
    await context.close()
  })
})

describe('wedge scanner in the browser', () => {
  test('keys typed after a click elsewhere reach the code and the field takes the focus back', async () => {
    const { page, context } = await h.open({ path: fixture('mode=wedge') })
    const field = page.locator('[data-test="wedge-field"]')
    await page.waitForFunction(() => globalThis.document.activeElement?.dataset.test === 'wedge-field')
    await wedgeScan(page, '010460\u001d21AB', () => scanCode(page, '010460\u001d21AB'))

    await wedgeScan(page, EAN13, async () => {
      await page.locator('[data-test="elsewhere"]').click()
      await page.keyboard.type('4006381333931')
    })
    await page.waitForFunction(() => globalThis.document.activeElement?.dataset.test === 'wedge-field')
    assert.equal(await field.inputValue(), '')
    await context.close()
  })

  test('while a dialog is open its field keeps the focus and the keys', async () => {
    const { page, context } = await h.open({ path: fixture('mode=wedge') })
    await page.locator('[data-test="open-dialog"]').click()
    const dialogField = page.locator('[data-test="dialog-field"]')
    await dialogField.click()
    await page.keyboard.type('12345678')
    await page.keyboard.press('Enter')
    await page.waitForTimeout(400)
    assert.equal(await dialogField.inputValue(), '12345678')
    assert.equal(await page.evaluate(() => globalThis.document.activeElement?.dataset.test), 'dialog-field')
    assert.deepEqual(await scans(page), [])
    await page.locator('[data-test="close-dialog"]').click()
    await page.waitForFunction(() => globalThis.document.activeElement?.dataset.test === 'wedge-field')
    await context.close()
  })
})

describe('worker sign-in by camera', () => {
  test('a QR badge read by the camera signs the worker in', async () => {
    const { page, context } = await h.open({ on: cameras.qr, permissions: ['camera'] })
    // Start-up routes first; the sign-in screen is opened after it.
    await waitForRoute(page, '/device-auth')
    await page.evaluate(() => (globalThis.location.hash = '#/worker-auth'))
    await waitForRoute(page, '/worker-auth')
    await page.getByRole('button', { name: '📷 Сканировать камерой' }).click()
    await waitForRoute(page, '/menu')
    const [auth] = await waitForReceived(h.service, 'workerAuth')
    assert.deepEqual(auth.p, { method: 'pin', code: BADGE })
    assert.equal(await page.locator('[data-test="camera-overlay"]').count(), 0)
    await context.close()
  })
})
