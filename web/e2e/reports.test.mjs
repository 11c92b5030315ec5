// The reports in Chromium against the stand-in service: two workers finish a
// document each through the real page, then an administrator sees their work
// in the report, corrects a shift in the timesheet and gives a spreadsheet a
// report link, which is shown once and revoked.
import assert from 'node:assert/strict'
import { after, before, describe, test } from 'node:test'
import { setTimeout } from 'node:timers'
import { recordFeedback, waitForFeedback } from './support/feedback.mjs'
import { startHarness, waitForRoute } from './support/harness.mjs'
import { scanCode } from './support/scanner.mjs'

const orders = [
  {
    id: 'o1',
    type: 'order',
    number: '00001',
    date: '2026-01-10T09:00:00',
    counterparty: 'Первый',
    status: 'pending',
  },
  {
    id: 'o2',
    type: 'order',
    number: '00002',
    date: '2026-01-10T10:00:00',
    counterparty: 'Второй',
    status: 'pending',
  },
]
const CUP = '4600000000011'
const POT = '4600000000028'
const contents = {
  o1: [{ id: 'cup', name: 'Кружка', code: 'K-1', barcodes: [CUP], quantity: 1 }],
  o2: [
    { id: 'cup', name: 'Кружка', code: 'K-1', barcodes: [CUP], quantity: 2 },
    { id: 'pot', name: 'Чайник', code: 'P-1', barcodes: [POT], quantity: 1 },
  ],
}
const workers = [
  { id: 'w1', name: 'Иван Петров', document: 'o1', number: '00001', scans: [[CUP, '✅ Кружка (1/1)']] },
  {
    id: 'w2',
    name: 'Ольга Смирнова',
    document: 'o2',
    number: '00002',
    scans: [
      [CUP, '✅ Кружка (1/2)'],
      [CUP, '✅ Кружка (2/2)'],
      [POT, '✅ Чайник (1/1)'],
    ],
  },
]

let h

/** Scans the code and waits until the screen has answered it with the expected line, however briefly it stayed. */
async function scanCounted(page, code, expected) {
  await recordFeedback(page)
  await scanCode(page, code)
  await waitForFeedback(page, expected)
}

/** A worker signs in, opens the document, scans it to the end and finishes it. */
async function finishAs(worker) {
  h.service.desk({ worker: { id: worker.id, name: worker.name, admin: false } })
  const { page, context } = await h.open({
    stores: {
      'credentials.dat': { device_jwt: h.service.issueToken({ sub: worker.id }) },
      '.settings.dat': { work: { scannerMode: 'wedge' } },
    },
  })
  await waitForRoute(page, '/menu')
  await page.locator('[data-type="order"]').click()
  await waitForRoute(page, '/documents')
  await page.locator('[data-test="doc-card"]:visible', { hasText: worker.number }).click()
  await waitForRoute(page, `/documents/${worker.document}`)
  await page.locator('[data-test="progress-line"]').waitFor()
  for (const [code, expected] of worker.scans) await scanCounted(page, code, expected)
  await page.locator('[data-test="finish"]').click()
  await page.locator('[data-test="finish-confirm"]').click()
  const done = () =>
    h.service.reportsState().work.some((w) => w.event === 'complete' && w.documentId === worker.document)
  for (let i = 0; i < 1200 && !done(); i++) await new Promise((r) => setTimeout(r, 50))
  assert.ok(done(), `${worker.name} finished ${worker.number}`)
  await context.close()
}

/** Start-up always lands on the menu; from there the screen is opened by its route. */
async function show(page, path) {
  await waitForRoute(page, '/menu')
  await page.evaluate((route) => (globalThis.location.hash = `#${route}`), path)
  await waitForRoute(page, path)
}

async function openAsAdmin(path) {
  h.service.desk({ worker: { id: 'admin', name: 'Администратор', admin: true } })
  const opened = await h.open({
    permissions: ['clipboard-read', 'clipboard-write'],
    stores: { 'credentials.dat': { device_jwt: h.service.issueToken({ sub: 'admin' }) } },
  })
  await show(opened.page, path)
  return opened
}

before(async () => {
  h = await startHarness()
  h.service.setFixtures({ pageSize: 50, documentLists: { order: orders }, documents: contents })
  for (const worker of workers) await finishAs(worker)
})
after(async () => {
  await h?.close()
})

describe('reports', () => {
  test('the two finished documents appear under their workers with their counts', async () => {
    const { page, context } = await openAsAdmin('/settings/reports')
    const cards = page.locator('[data-test="employee-card"]')
    await cards.first().waitFor()
    const figures = await cards.evaluateAll((list) =>
      list.map((card) => [
        card.querySelector('[data-test="employee-name"]').textContent.trim(),
        card.querySelector('[data-test="metric-Документов"]').textContent.trim(),
        card.querySelector('[data-test="metric-Позиций"]').textContent.trim(),
        card.querySelector('[data-test="metric-Единиц"]').textContent.trim(),
      ]),
    )
    assert.deepEqual(
      figures.sort((a, b) => a[0].localeCompare(b[0])),
      [
        ['Иван Петров', '1', '1', '1'],
        ['Ольга Смирнова', '1', '2', '3'],
      ],
    )
    await page.locator('[data-test="tab-documents"]').click()
    assert.equal(await page.locator('[data-test="documents-shown"]').innerText(), 'Показано 2 из 2')
    const people = await page.locator('[data-test="document-people"]').allInnerTexts()
    assert.deepEqual(people.sort(), ['Собрал: Иван Петров', 'Собрал: Ольга Смирнова'])
    await context.close()
  })

  test('a corrected shift shows corrected, also after the page is loaded again', async () => {
    const { page, context } = await openAsAdmin('/settings/timesheet')
    const ivan = page.locator('[data-test="shift-card"]', { hasText: 'Иван Петров' })
    await ivan.locator('[data-test="shift-fix"]').click()
    const dialog = page.locator('[data-test="shift-edit"]')
    // Once, beside a CPU load, the dialog for Ivan never showed; say what did.
    await dialog
      .getByText(/^Иван Петров, \d\d\.\d\d\.\d{4}$/)
      .waitFor()
      .catch(async (e) => {
        const shown = await page.evaluate(() =>
          [...globalThis.document.querySelectorAll('[data-test="shift-edit"], [data-test="shift-card"]')].map(
            (el) => el.innerText.replace(/\s+/g, ' ').slice(0, 120),
          ),
        )
        throw new Error(`${e.message}; the page showed ${JSON.stringify(shown)}`)
      })
    await dialog.locator('[data-test="shift-start"]').fill('09:00')
    await dialog.locator('[data-test="shift-end"]').fill('17:30')
    await dialog.locator('[data-test="shift-note"]').fill('  забыл отметиться ')
    await dialog.locator('[data-test="shift-save"]').click()
    await dialog.waitFor({ state: 'detached' })
    for (const shown of [page, null]) {
      if (!shown) {
        await page.reload()
        await show(page, '/settings/timesheet')
      }
      await ivan
        .locator('[data-test="shift-corrected"]', { hasText: 'исправлено · забыл отметиться' })
        .waitFor()
      assert.equal(await ivan.locator('[data-test="shift-start-cell"]').innerText(), '09:00')
      assert.equal(await ivan.locator('[data-test="shift-end-cell"]').innerText(), '17:30')
      assert.equal(await ivan.locator('[data-test="shift-hours-cell"]').innerText(), '8 ч 30 мин')
    }
    const edits = h.service.received().filter((m) => m.c === 'timesheetEdit')
    assert.deepEqual(
      edits.map((m) => [m.p.employeeId, m.p.start, m.p.end, m.p.note]),
      [['w1', '09:00', '17:30', 'забыл отметиться']],
    )
    await context.close()
  })

  test('a report link is shown once, pulls the report until it is revoked', async () => {
    const { page, context } = await openAsAdmin('/settings/reports')
    await page.locator('[data-test="employee-card"]').first().waitFor()
    await page.locator('[data-test="report-links-open"]').click()
    const sheet = page.locator('[data-test="report-links"]')
    await sheet.locator('[data-test="links-empty"]').waitFor()
    await sheet.locator('[data-test="link-format"]').selectOption('csv')
    await sheet.locator('[data-test="link-name"]').fill('Для премий')
    await sheet.locator('[data-test="link-create"]').click()
    const address = await sheet.locator('[data-test="link-address"]').inputValue()
    assert.match(address, new RegExp(`^${h.service.url}/report/[0-9a-f]{64}$`))
    assert.equal(await sheet.locator('[data-test="link-formula"]').inputValue(), `=IMPORTDATA("${address}")`)
    await sheet.locator('[data-test="copy-link"]').click()
    await sheet.locator('[data-test="copy-note"]', { hasText: 'Ссылка скопирована.' }).waitFor()
    assert.equal(await page.evaluate(() => globalThis.navigator.clipboard.readText()), address)
    const pulled = await globalThis.fetch(address)
    assert.equal(pulled.status, 200)
    assert.match(await pulled.text(), /"Ольга Смирнова";"1"/)

    await sheet.locator('[data-test="link-saved"]').click()
    await sheet.locator('[data-test="link-row"]', { hasText: 'Для премий' }).waitFor()
    await sheet.locator('[data-test="report-links-close"]').click()
    await page.locator('[data-test="report-links-open"]').click()
    await sheet.locator('[data-test="link-row"]').waitFor()
    const token = address.split('/').pop()
    const kept = await page.evaluate(() =>
      JSON.stringify([
        globalThis.document.body.innerHTML,
        { ...globalThis.localStorage },
        globalThis.__fakeShell.files,
      ]),
    )
    assert.ok(!kept.includes(token), 'the address is nowhere on the page or in its storage')

    const row = sheet.locator('[data-test="link-row"]', { hasText: 'Для премий' })
    assert.match(await row.innerText(), /Выработка по сотрудникам, за последние 7 дней, Google Таблицы/)
    await row.locator('[data-test="link-revoke"]').click()
    await sheet.getByText('Ссылка перестанет работать сразу').waitFor()
    await row.locator('[data-test="link-revoke-yes"]').click()
    await sheet.locator('[data-test="links-empty"]').waitFor()
    assert.equal((await globalThis.fetch(address)).status, 404)
    await context.close()
  })
})
