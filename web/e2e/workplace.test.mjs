// The workplace in Chromium against the stand-in service, as a worker uses
// it: open a document from the list, scan with the keyboard as a wedge
// scanner types, leave and come back, finish offline.
import assert from 'node:assert/strict'
import { after, afterEach, before, describe, test } from 'node:test'
import { setTimeout } from 'node:timers'
import { recordFeedback, waitForFeedback } from './support/feedback.mjs'
import { startHarness, waitForReceived, waitForRoute } from './support/harness.mjs'
import { scanCode } from './support/scanner.mjs'

const GS = '\u001d'
const GTIN = '04601234567890'
const mark = (serial) => `01${GTIN}21${serial}${GS}93abcd`
const items = [
  { id: 'cup', name: 'Кружка', code: 'K-1', barcodes: ['4600000000011'], quantity: 2 },
  { id: 'tea', name: 'Чай', code: 'T-2', barcodes: [GTIN], quantity: 1, markable: true },
]
const order = {
  id: 'o1',
  type: 'order',
  number: '00001',
  date: '2026-01-10T09:00:00',
  counterparty: 'Покупатель',
  status: 'pending',
}

let h

before(async () => {
  h = await startHarness()
})
after(async () => {
  await h?.close()
})
afterEach(() => h.service.reset())

function fixtures(contents = items) {
  h.service.setFixtures({ pageSize: 50, documentLists: { order: [order] }, documents: { o1: contents } })
}

/** A long order: positions named and coded by their number, one barcode each from the first on. */
function longOrder(count, { name = 'Товар', code = 'C', firstBarcode = 4600000001000, quantity = 1 } = {}) {
  fixtures(
    Array.from({ length: count }, (_, i) => ({
      id: `p${i}`,
      name: `${name} ${i}`,
      code: `${code}-${i}`,
      barcodes: [String(firstBarcode + i)],
      quantity,
    })),
  )
}

// A hand scanner typing as a keyboard; the work settings add to it.
const wedge = (work = {}) => ({ '.settings.dat': { work: { scannerMode: 'wedge', ...work } } })

async function signIn({ work, sub = 'workplace' } = {}) {
  const token = h.service.issueToken({ sub })
  const opened = await h.open({ stores: { 'credentials.dat': { device_jwt: token }, ...wedge(work) } })
  await waitForRoute(opened.page, '/menu')
  return opened
}

async function openDocument(page) {
  if (!new URL(page.url()).hash.startsWith('#/documents')) {
    await page.locator('[data-type="order"]').click()
    await waitForRoute(page, '/documents')
  }
  await page.locator('[data-test="doc-card"]:visible').first().click()
  await waitForRoute(page, '/documents/o1')
  await page.locator('[data-test="progress-line"]').waitFor()
  // A scan made while the contents still load finds no position.
  await page.locator('[data-test="loading"]').waitFor({ state: 'detached' })
}

const progress = (page) => page.locator('[data-test="progress-line"]').innerText()

async function back(page) {
  await page.locator('[data-test="back"]').click()
}

describe('the workplace', () => {
  test('scanning counts, refuses a repeated mark and shows the progress; reopening restores it', async () => {
    fixtures()
    const { page, context } = await signIn()
    await openDocument(page)
    await recordFeedback(page)
    await scanCode(page, '4600000000011')
    await scanCode(page, mark('SERIAL0000001'))
    await waitForFeedback(page, '✅ Чай (1/1)')
    await recordFeedback(page)
    await scanCode(page, mark('SERIAL0000001'))
    await waitForFeedback(page, 'Этот код уже сканировали: Чай')
    assert.equal(await progress(page), 'Собрано 1 из 2 позиций')
    await back(page)
    await waitForRoute(page, '/documents')
    await openDocument(page)
    await page.locator('[data-test="tab-list"]').click()
    const counts = await page.locator('[data-test="row-count"]:visible').allInnerTexts()
    assert.deepEqual(counts.sort(), ['1/1', '1/2'])
    await recordFeedback(page)
    await scanCode(page, mark('SERIAL0000001'))
    await waitForFeedback(page, 'Этот код уже сканировали: Чай')
    await context.close()
  })

  test('with the toolbar folded, a code typed into the keyboard field counts and the field stays for the next', async () => {
    fixtures()
    const { page, context } = await signIn()
    await openDocument(page)
    await page.locator('[data-test="collapse"]').click()
    await page.locator('[data-test="keyboard"]').click()
    const field = page.locator('.document-work__manual [data-test="manual-field"]')
    await page.waitForFunction(
      () => globalThis.document.activeElement?.closest('.document-work__manual') !== null,
    )
    await recordFeedback(page)
    await page.keyboard.type(' 4600000000011 ')
    await page.keyboard.press('Enter')
    await waitForFeedback(page, '✅ Кружка (1/2)')
    assert.equal(await field.inputValue(), '')
    assert.equal(await progress(page), 'Собрано 0 из 2 позиций')
    await context.close()
  })

  test('offline on the cached contents: the document is scanned to its end and queued, then sent once', async () => {
    fixtures()
    const { page, context } = await signIn()
    await openDocument(page)
    await back(page)
    await waitForRoute(page, '/documents')
    h.service.setOffline(true)
    await openDocument(page)
    await page.getByText('Нет связи — работаем офлайн').waitFor({ timeout: 60000 })
    for (const code of ['4600000000011', '4600000000011', mark('OFFLINE00001')]) await scanCode(page, code)
    assert.equal(await progress(page), 'Собрано 2 из 2 позиций')
    await page.locator('[data-test="finish"]').click()
    await page.locator('[data-test="confirm-finish"] [data-test="finish-confirm"]').click()
    // The first page waits its 15 s for an answer before the document is queued.
    await page
      .locator('[data-test="queued-note"]', {
        hasText: '📦 Документ сохранен на устройстве и уйдет сам, как появится связь.',
      })
      .waitFor({ timeout: 60000 })
    await page.locator('[data-test="acknowledge"]').click()
    await waitForRoute(page, '/documents')
    await page.locator('[data-test="queue-banner"]').click()
    await waitForRoute(page, '/send-queue')
    assert.equal(await page.locator('[data-test="queue-count"]').innerText(), 'Ждут отправки: 1')
    h.service.setOffline(false)
    // The queue screen follows the flush that the returning connection starts.
    await page.locator('[data-test="queue-empty"]').waitFor({ timeout: 60000 })
    const sent = await waitForReceived(h.service, 'completeDocument')
    assert.equal(sent.length, 1)
    assert.deepEqual(sent[0].p.items, [
      { positionId: 'cup', quantity: 2, marks: [] },
      { positionId: 'tea', quantity: 1, marks: [mark('OFFLINE00001')] },
    ])
    await new Promise((r) => setTimeout(r, 1000))
    assert.equal(h.service.received().filter((m) => m.c === 'completeDocument').length, 1)
    await context.close()
  })

  test('with the automatic finish on, the scan that completes the document sends it once and goes back', async () => {
    fixtures()
    const { page, context } = await signIn({ work: { autoComplete: true } })
    await openDocument(page)
    await recordFeedback(page)
    for (const code of ['4600000000011', '4600000000011']) await scanCode(page, code)
    await waitForFeedback(page, '✅ Кружка (2/2)')
    assert.equal(h.service.received().filter((m) => m.c === 'completeDocument').length, 0)
    await scanCode(page, mark('AUTO00000001'))
    await waitForRoute(page, '/documents')
    const sent = await waitForReceived(h.service, 'completeDocument')
    assert.deepEqual(sent[0].p.items, [
      { positionId: 'cup', quantity: 2, marks: [] },
      { positionId: 'tea', quantity: 1, marks: [mark('AUTO00000001')] },
    ])
    await new Promise((r) => setTimeout(r, 1000))
    assert.equal(h.service.received().filter((m) => m.c === 'completeDocument').length, 1)
    await context.close()
  })

  test('coming back to a long document shows the list where it was left', async () => {
    longOrder(80)
    const { page, context } = await signIn()
    await openDocument(page)
    const list = page.locator('.document-work__list')
    await page.locator('[data-test="tab-list"]').click()
    await list.waitFor()
    await list.evaluate((e) => (e.scrollTop = 1500))
    await page.waitForTimeout(100)
    await back(page)
    await waitForRoute(page, '/documents')
    await openDocument(page)
    await page.locator('[data-test="tab-list"]').click()
    await page.waitForFunction(
      () => globalThis.document.querySelector('.document-work__list')?.scrollTop === 1500,
    )
    await context.close()
  })

  /** A long order open on its list, and position n scanned there once. */
  async function scanInList(count, n) {
    longOrder(count, { quantity: 2 })
    const opened = await signIn()
    await openDocument(opened.page)
    await opened.page.locator('[data-test="tab-list"]').click()
    await opened.page.locator('.document-work__list').waitFor()
    await recordFeedback(opened.page)
    await scanCode(opened.page, String(4600000001000 + n))
    await waitForFeedback(opened.page, `Товар ${n} (1/2)`)
    return opened
  }

  test('in the list, a scanned position far down is brought into view, highlighted, and the one left is not', async () => {
    const { page, context } = await scanInList(80, 60)
    await page.waitForFunction(() => {
      const list = globalThis.document.querySelector('.document-work__list')?.getBoundingClientRect()
      const row = globalThis.document.querySelector('[data-test="product-row"][data-id="p60"]')
      const at = row?.getBoundingClientRect()
      return !!list && !!at && at.top >= list.top - 1 && at.bottom <= list.bottom + 1
    })
    const highlighted = () =>
      page.$$eval('.product-row--focused', (rows) => rows.map((r) => r.getAttribute('data-id')))
    assert.deepEqual(await highlighted(), ['p60'])
    await recordFeedback(page)
    await scanCode(page, '4600000001061')
    await waitForFeedback(page, 'Товар 61 (1/2)')
    await page.waitForFunction(
      () => !!globalThis.document.querySelector('.product-row--focused[data-id="p61"]'),
    )
    assert.deepEqual(await highlighted(), ['p61'])
    await context.close()
  })

  test('after a jump to a scanned position the list stays still: no row is moved or added once it shows', async () => {
    const { page, context } = await scanInList(300, 250)
    await page.locator('[data-test="product-row"][data-id="p250"]').waitFor()
    // Work on the list's rows after the scan is shown holds the page while
    // the next code's keys come in.
    const moved = await page.evaluate(async () => {
      const list = globalThis.document.querySelector('.document-work__list')
      let rows = 0
      const watch = new globalThis.MutationObserver((records) => {
        for (const r of records)
          for (const node of r.addedNodes)
            if (node.nodeType === 1 && node.querySelector('[data-test="product-row"]')) rows++
      })
      await new Promise((r) => globalThis.requestAnimationFrame(() => globalThis.requestAnimationFrame(r)))
      watch.observe(list, { childList: true, subtree: true })
      await new Promise((r) => setTimeout(r, 800))
      watch.disconnect()
      return rows
    })
    assert.equal(moved, 0)
    await context.close()
  })

  test('leaving a document lets its positions go', async () => {
    longOrder(300, { name: 'Left behind', code: 'L', firstBarcode: 4610000000000, quantity: 2 })
    // The scanner as a new workplace has it, with no settings of its own.
    const token = h.service.issueToken({ sub: 'workplace' })
    const { page, context } = await h.open({ stores: { 'credentials.dat': { device_jwt: token } } })
    await waitForRoute(page, '/menu')
    await openDocument(page)
    await recordFeedback(page)
    await scanCode(page, '4610000000007')
    await waitForFeedback(page, 'Left behind 7')
    // Back as the mouse's back button goes: the scanner field still has the focus.
    await page.goBack()
    await waitForRoute(page, '/documents')
    // The snapshot holds only what is still reachable after a collection.
    const cdp = await context.newCDPSession(page)
    const namesAlive = async () => {
      const chunks = []
      const take = ({ chunk }) => chunks.push(chunk)
      cdp.on('HeapProfiler.addHeapSnapshotChunk', take)
      await cdp.send('HeapProfiler.takeHeapSnapshot', { reportProgress: false })
      cdp.off('HeapProfiler.addHeapSnapshotChunk', take)
      return JSON.parse(chunks.join('')).strings.filter((s) => s.startsWith('Left behind ')).length
    }
    // A busy computer may close the left screen a moment after the route
    // changed; a leak holds the names for good, so only a hang ends the wait.
    // One may stay: the engine keeps the input of its last regular-expression match.
    const until = Date.now() + 60000
    let left = await namesAlive()
    while (left > 1 && Date.now() < until) {
      await page.waitForTimeout(1000)
      left = await namesAlive()
    }
    assert.ok(left <= 1, `${left} of the positions' names are still alive`)
    await context.close()
  })

  test('without drafts, leaving after a scan asks first', async () => {
    fixtures()
    const { page, context } = await signIn({ work: { saveDraft: false } })
    await openDocument(page)
    await back(page)
    await waitForRoute(page, '/documents')
    await openDocument(page)
    await scanCode(page, '4600000000011')
    await back(page)
    const dialog = page.locator('[data-test="confirm-dialog"]')
    await dialog.getByText('Выйти без сохранения?').waitFor()
    await dialog.locator('[data-test="cancel"]').click()
    assert.equal(await page.locator('[data-test="confirm-dialog"]').count(), 0)
    await back(page)
    await dialog.locator('[data-test="confirm"]').click()
    await waitForRoute(page, '/documents')
    await context.close()
  })

  test("leaving releases a collector's document with releaseOnExit, not a checker's", async () => {
    fixtures()
    h.service.desk({
      rolesEnabled: true,
      permissions: ['collect', 'control'],
      worker: { id: 'w1', roles: ['collector'], activeRole: 'collector' },
      controlSettings: { releaseOnExit: true },
    })
    const { page, context } = await signIn({ sub: 'w1' })
    await page.locator('[data-type="order"]').click()
    await waitForRoute(page, '/documents')
    await page.locator('[data-test="doc-card"]:visible').first().click()
    await waitForRoute(page, '/documents/o1')
    await waitForReceived(h.service, 'documentStart')
    await back(page)
    const released = await waitForReceived(h.service, 'documentRelease')
    assert.deepEqual(
      released.map((m) => m.p),
      [{ documentId: 'o1', type: 'order', auto: true }],
    )
    await context.close()

    h.service.reset()
    fixtures()
    h.service.desk({
      rolesEnabled: true,
      permissions: ['collect', 'control'],
      worker: { id: 'w2', roles: ['checker'], activeRole: 'checker' },
      controlSettings: { releaseOnExit: true },
      stages: { o1: { stage: 'collected', collector: { id: 'w1', name: 'Иван' } } },
    })
    h.service.setFixtures({ documentLists: { order: [{ ...order, stage: 'collected' }] } })
    const checker = await h.open({
      stores: { 'credentials.dat': { device_jwt: h.service.issueToken({ sub: 'w2' }) } },
    })
    await waitForRoute(checker.page, '/menu')
    await openDocument(checker.page)
    await back(checker.page)
    await waitForRoute(checker.page, '/documents')
    await new Promise((r) => setTimeout(r, 500))
    assert.equal(h.service.received().filter((m) => m.c === 'documentRelease').length, 0)
    await checker.context.close()
  })
})
