// Demo mode in Chromium as a newcomer meets it: no service anywhere, the
// demo button on the activation screen, a sample document assembled by
// scanning and finished, the other screens looked at, the demo left. The
// real send queue, completed documents and scan progress are untouched, and
// not one request goes to the service's address.
import assert from 'node:assert/strict'
import { after, before, describe, test } from 'node:test'
import { absentServiceUrl, startHarness, waitForRoute } from './support/harness.mjs'
import { feedbackShown, recordFeedback } from './support/feedback.mjs'
import { scanCode } from './support/scanner.mjs'

// Real work saved on this computer before the demo.
const REAL_WORK = {
  vn_send_queue: JSON.stringify([
    {
      id: 'q-real',
      documentId: 'real-1',
      documentNumber: '00042',
      documentType: 'order',
      items: [{ positionId: 'p1', quantity: 1, marks: [] }],
      timeline: {},
      queuedAt: Date.now(),
      attempts: 0,
      markIdentities: [],
    },
  ]),
  vn_completed_docs: JSON.stringify({ 'real-2': { at: Date.now(), by: 'Кладовщик' } }),
  'vn_scan_state:real-3': JSON.stringify({ checked: { p1: 2 }, marks: {}, savedAt: Date.now() }),
}

// Every sample position of the demo document: how many it has counted when
// the document opens, and how many it needs.
const SAMPLE_SCANS = [
  ['4601234567890', 0, 3],
  ['4601234567891', 3, 5],
  ['4601234567892', 2, 2],
  ['4601234567893', 0, 4],
  ['4601234567894', 1, 1],
  ['4601234567895', 0, 6],
  ['4601234567896', 1, 2],
]

// Screens a demo walk looks at; each a route and a text that shows its sample data arrived.
const SCREENS = [
  { route: '/send-queue', text: 'Очередь' },
  { route: '/settings', text: '🔊 Звуки' },
  { route: '/marketplaces', text: 'Ozon' },
]
// Screens of an administrator's demo (the roles switch says admin).
const ADMIN_SCREENS = [
  { route: '/settings/admin', text: 'Сотрудники и роли' },
  { route: '/settings/employees', text: 'Петрова' },
  { route: '/settings/reports', text: 'Иванов Иван' },
  { route: '/settings/timesheet', text: 'Петрова Анна' },
  { route: '/settings/account/devices', text: 'Устройства' },
]

async function lookAt(page, screens) {
  for (const screen of screens) {
    await page.evaluate((route) => (globalThis.location.hash = `#${route}`), screen.route)
    await waitForRoute(page, screen.route)
    await page.getByText(screen.text).first().waitFor()
  }
}

async function leaveDemo(page) {
  await page.evaluate(() => (globalThis.location.hash = '#/menu'))
  await waitForRoute(page, '/menu')
  await page.getByRole('button', { name: 'Выйти' }).click()
  await page.locator('[data-test="exit-dialog"]').getByRole('button', { name: 'Выйти' }).click()
  await waitForRoute(page, '/device-auth')
}

let h
let serviceUrl

before(async () => {
  h = await startHarness()
  serviceUrl = await absentServiceUrl()
})
after(async () => {
  await h?.close()
})

/** What the page keeps of the worker's work: localStorage keys and the durable copy. */
function savedWork(page) {
  return page.evaluate(async () => {
    const local = {}
    for (let i = 0; i < globalThis.localStorage.length; i++) {
      const key = globalThis.localStorage.key(i)
      if (/^vn_(send_queue|completed_docs|scan_state:|sign_log|mark_history)/.test(key))
        local[key] = JSON.parse(globalThis.localStorage.getItem(key))
    }
    const durable = await new Promise((resolve) => {
      const open = globalThis.indexedDB.open('varnoket_durable')
      open.onsuccess = () => {
        const db = open.result
        if (!db.objectStoreNames.contains('kv')) return resolve({})
        const store = db.transaction('kv').objectStore('kv')
        const keys = store.getAllKeys()
        const values = store.getAll()
        values.onsuccess = () => {
          db.close()
          resolve(Object.fromEntries(keys.result.map((k, i) => [k, values.result[i]])))
        }
      }
    })
    return { local, durable }
  })
}

/** Scans a position full and waits until the progress line counts it done. */
async function scanFull(page, code, times, doneAfter) {
  await recordFeedback(page)
  for (let i = 0; i < times; i++) await scanCode(page, code)
  try {
    await page.waitForFunction(
      (done) => {
        const line = globalThis.document.querySelector('[data-test="progress-line"]')?.textContent ?? ''
        return Number(/(\d+) из \d+/.exec(line)?.[1] ?? -1) >= done
      },
      doneAfter,
      { timeout: 60_000 },
    )
  } catch (e) {
    const line = await page.locator('[data-test="progress-line"]').innerText()
    throw new Error(
      `${e.message}; ${times} scans of ${code}: the progress line says "${line}", the feedback showed ${JSON.stringify(await feedbackShown(page))}`,
      { cause: e },
    )
  }
}

describe('demo mode without a service', () => {
  test('a newcomer assembles and finishes a sample document; the real work is as it was', async () => {
    const { page, context } = await h.open({
      serviceUrl,
      localStorage: REAL_WORK,
      stores: { '.settings.dat': { work: { scannerMode: 'wedge' } } },
    })
    await waitForRoute(page, '/device-auth')
    // The durable copy is written when the page starts; from here on both must stay.
    await page.waitForTimeout(500)
    const before = await savedWork(page)
    assert.ok(before.local.vn_send_queue.length === 1)

    // Recorded while the demo plays, from the press of its button: before
    // it and after leaving, the page looks for the service again.
    let playing = false
    const toService = []
    context.on('request', (request) => {
      if (playing && request.url().startsWith(serviceUrl)) toService.push(request.url())
    })
    const frames = []
    page.on('websocket', (socket) => socket.on('framesent', (frame) => playing && frames.push(frame.payload)))

    await page.getByRole('button', { name: '👁 Демо-режим' }).click()
    playing = true
    await waitForRoute(page, '/menu')
    await page.getByText('👁 Демо-режим — данные ненастоящие').waitFor()
    // All five types are offered, with the counts of the nine sample documents.
    for (const type of ['receiving', 'order', 'shipment', 'transfer', 'customer_return'])
      await page.locator(`[data-type="${type}"]`).waitFor()

    await page.locator('[data-type="receiving"]').click()
    await waitForRoute(page, '/documents')
    await page.locator('[data-test="doc-card"]', { hasText: 'АО Рога и Копыта' }).click()
    await waitForRoute(page, '/documents/demo-7')
    await page.getByText('ETR-01 Разъём с плоскими контактами').first().waitFor()
    assert.match(await page.locator('[data-test="progress-line"]').innerText(), /2 из 7/)

    let done = 2
    for (const [code, counted, times] of SAMPLE_SCANS) {
      if (counted < times) await scanFull(page, code, times - counted, ++done)
    }
    await page.locator('[data-test="finish"]').click()
    await page.locator('[data-test="confirm-finish"] [data-test="finish-confirm"]').click()
    await waitForRoute(page, '/documents')

    await lookAt(page, SCREENS)
    playing = false
    await leaveDemo(page)

    // An administrator's demo shows the administration area and the reports.
    await page.evaluate(() =>
      globalThis.localStorage.setItem('vn_demo_roles', JSON.stringify({ admin: true })),
    )
    await page.getByRole('button', { name: '👁 Демо-режим' }).click()
    playing = true
    await waitForRoute(page, '/menu')
    await lookAt(page, ADMIN_SCREENS)
    playing = false
    await leaveDemo(page)
    await page.evaluate(() => globalThis.localStorage.removeItem('vn_demo_roles'))

    assert.deepEqual(toService, [], 'the demo asked the service for something')
    assert.deepEqual(frames, [], 'the demo sent something over a socket')
    assert.deepEqual(await savedWork(page), before)
    await context.close()
  })

  // Without drafts the workplace asks before leaving scans behind; the demo
  // keeps them, and its question says so.
  test('leaving a scanned sample document says the scans stay, and they do', async () => {
    const { page, context } = await h.open({
      serviceUrl,
      stores: { '.settings.dat': { work: { scannerMode: 'wedge', saveDraft: false } } },
    })
    await waitForRoute(page, '/device-auth')
    await page.getByRole('button', { name: '👁 Демо-режим' }).click()
    await waitForRoute(page, '/menu')
    await page.locator('[data-type="receiving"]').click()
    await page.locator('[data-test="doc-card"]', { hasText: 'АО Рога и Копыта' }).click()
    await waitForRoute(page, '/documents/demo-7')
    await scanFull(page, '4601234567890', 3, 3)
    await page.locator('[data-test="back"]').click()
    const dialog = page.locator('[data-test="confirm-dialog"]')
    await dialog.getByText('Выйти из документа?').waitFor()
    assert.match(await dialog.innerText(), /отсканированное в этом документе остается, пока идет демо/)
    assert.doesNotMatch(await dialog.innerText(), /будет потеряно/)
    await dialog.locator('[data-test="confirm"]').click()
    await waitForRoute(page, '/documents')
    await page.locator('[data-test="doc-card"]', { hasText: 'АО Рога и Копыта' }).click()
    await waitForRoute(page, '/documents/demo-7')
    assert.match(await page.locator('[data-test="progress-line"]').innerText(), /3 из 7/)
    await context.close()
  })
})
