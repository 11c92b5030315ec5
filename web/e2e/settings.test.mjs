// The settings screen in Chromium against the stand-in service: the send
// queue row following the queue, the section a link asks for, and the
// assortment copy downloaded from the settings answering a scan offline.
import assert from 'node:assert/strict'
import { after, afterEach, before, describe, test } from 'node:test'
import { recordFeedback, waitForFeedback } from './support/feedback.mjs'
import { startHarness, waitForRoute } from './support/harness.mjs'
import { scanCode } from './support/scanner.mjs'

let h

before(async () => {
  h = await startHarness()
})
after(async () => {
  await h?.close()
})
afterEach(() => h.service.reset())

/** Signs in, waits for the menu the start leads to, then opens the route. */
async function openAt(route, { stores = {}, localStorage = {} } = {}) {
  const token = h.service.issueToken({ sub: 'settings' })
  const opened = await h.open({
    stores: { 'credentials.dat': { device_jwt: token }, ...stores },
    localStorage,
  })
  await waitForRoute(opened.page, '/menu', 30000)
  await opened.page.evaluate((to) => (globalThis.location.hash = `#${to}`), route)
  await waitForRoute(opened.page, route.split('?')[0])
  return opened
}

function queued(n) {
  return Array.from({ length: n }, (_, i) => ({
    id: `q${i}`,
    documentId: `d${i}`,
    documentNumber: `0000${i}`,
    documentType: 'order',
    items: [{ positionId: 'p1', quantity: 1, marks: [] }],
    timeline: {},
    markIdentities: [],
    queuedAt: Date.now(),
    attempts: 0,
  }))
}

describe('the settings screen', () => {
  test('the send-queue row follows the queue while the screen is open', async () => {
    h.service.setOffline(true)
    const { page, context } = await openAt('/settings', {
      localStorage: { vn_send_queue: JSON.stringify(queued(3)), vn_settings_open_sections: '["work"]' },
    })
    try {
      const note = page.locator('[data-test="send-queue-note"]')
      await note.filter({ hasText: 'Ждут отправки: 3' }).waitFor()
      h.service.setOffline(false)
      // The returning connection flushes the queue; the row changes without reopening the screen.
      await note.filter({ hasText: 'Все отправлено' }).waitFor()
    } finally {
      h.service.setOffline(false)
      await context.close()
    }
  })

  test('"/settings?section=print" opens the print section instead of the open one and scrolls to it', async () => {
    const { page, context } = await openAt('/settings?section=print', {
      localStorage: { vn_settings_open_sections: '["work"]' },
    })
    await page.locator('[data-test="section-body-print"]').waitFor()
    assert.equal(await page.locator('[data-test="section-body-work"]').count(), 0)
    await page.waitForFunction(() => {
      const section = globalThis.document.querySelector('[data-section="print"]')
      const body = globalThis.document.querySelector('.settings-screen__body')
      const top = section.getBoundingClientRect().top - body.getBoundingClientRect().top
      return body.scrollTop > 0 && Math.abs(top) < 40
    })
    // The title follows the scroll, so it changes once the smooth scroll has settled.
    await page.locator('.sub-page-title__title', { hasText: '🖨 Печать этикеток' }).waitFor()
    const stored = await page.evaluate(() => globalThis.localStorage.getItem('vn_settings_open_sections'))
    assert.deepEqual(JSON.parse(stored), ['print'])
    await context.close()
  })
})

describe('coming back to the settings', () => {
  test('from a screen they opened, the page is where the worker left it', async () => {
    const { page, context } = await openAt('/settings', {
      localStorage: { vn_settings_open_sections: '["work"]' },
    })
    const row = page.locator('[data-test="send-queue-row"]')
    await row.waitFor()
    const left = await page.evaluate(() => {
      const body = globalThis.document.querySelector('.settings-screen__body')
      const row = globalThis.document.querySelector('[data-test="send-queue-row"]')
      body.scrollTop += row.getBoundingClientRect().top - body.getBoundingClientRect().top - 120
      return body.scrollTop
    })
    assert.ok(left > 100, `scrolled to ${left}`)
    await row.click()
    await waitForRoute(page, '/send-queue')
    await page.goBack()
    await waitForRoute(page, '/settings')
    await page.waitForFunction(
      (at) => Math.abs(globalThis.document.querySelector('.settings-screen__body')?.scrollTop - at) <= 2,
      left,
    )
    await page.locator('.sub-page-title__title', { hasText: '📋 Работа с документами' }).waitFor()
    await context.close()
  })
})

describe('the on-device assortment copy', () => {
  test('downloaded from the settings, it finds a code missing from the document while offline', async () => {
    h.service.configure({ whoAmI: { features: { assortmentSearch: true } } })
    h.service.setFixtures({
      pageSize: 50,
      documentLists: {
        order: [{ id: 'o1', type: 'order', number: '00001', date: '2026-01-10T09:00:00', status: 'pending' }],
      },
      documents: {
        o1: [{ id: 'cup', name: 'Кружка', code: 'K-1', barcodes: ['4600000000011'], quantity: 1 }],
      },
    })
    h.service.assortmentSync({
      items: [
        { assortmentId: 'cup', name: 'Кружка', article: 'K-1', barcodes: ['4600000000011'] },
        { assortmentId: 'milk', name: 'Молоко 1л', article: 'MLK-1', barcodes: ['4607000000005'] },
      ],
    })
    const { page, context } = await openAt('/settings?section=assortment', {
      stores: { '.settings.dat': { work: { scannerMode: 'wedge' } } },
    })
    try {
      const status = page.locator('[data-test="assortment-status"]')
      await page.locator('[data-test="assortment-reload"]:not([disabled])').click()
      await status.filter({ hasText: /^2 товаров/ }).waitFor({ timeout: 60000 })

      await page.evaluate(() => (globalThis.location.hash = '#/menu'))
      await page.locator('[data-type="order"]').click()
      await page.locator('[data-test="doc-card"]:visible').first().click()
      await waitForRoute(page, '/documents/o1')
      await page.locator('[data-test="progress-line"]').waitFor()
      h.service.setOffline(true)
      await page.getByText('Нет связи — работаем офлайн').waitFor({ timeout: 60000 })
      await recordFeedback(page)
      await scanCode(page, '4607000000005')
      await waitForFeedback(page, 'Нет в документе, но в номенклатуре есть: Молоко 1л (MLK-1)')
      assert.equal(h.service.received().filter((m) => m.c === 'barcodeCheck').length, 0)
    } finally {
      h.service.setOffline(false)
      await context.close()
    }
  })
})
