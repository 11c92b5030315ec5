// The workplace in Chromium against the stand-in service: a position's
// quantity changed with the confirmation of a quantity above the ordered
// one, and the scenario run shown after the document is finished.
import assert from 'node:assert/strict'
import { after, afterEach, before, describe, test } from 'node:test'
import { startHarness, waitForRoute } from './support/harness.mjs'

let h

before(async () => {
  h = await startHarness()
})
after(async () => {
  await h?.close()
})
afterEach(() => h.service.reset())

const order = {
  id: 'o1',
  type: 'order',
  number: '00001',
  date: '2026-01-10T09:00:00',
  counterparty: 'Покупатель',
  warehouse: 'Основной',
  status: 'pending',
}

async function openDocument() {
  h.service.setFixtures({
    pageSize: 100,
    documentLists: { order: [order] },
    documents: { o1: [{ id: 'cup', name: 'Кружка', code: 'K-1', barcodes: ['4600000000011'], quantity: 2 }] },
  })
  const token = h.service.issueToken({ sub: 'edits' })
  const opened = await h.open({ stores: { 'credentials.dat': { device_jwt: token } } })
  await waitForRoute(opened.page, '/menu')
  await opened.page.locator('[data-type="order"]').click()
  await waitForRoute(opened.page, '/documents')
  await opened.page.locator('[data-test="doc-card"]:visible').first().click()
  await waitForRoute(opened.page, '/documents/o1')
  await opened.page.locator('[data-test="tab-list"]').click()
  return opened
}

describe('after the document is opened', () => {
  test('a quantity above the ordered one is confirmed, then the row shows it', async () => {
    h.service.desk({ permissions: ['collect', 'editQuantity'] })
    const { page, context } = await openDocument()
    await page.getByRole('button', { name: 'Править позицию: Кружка' }).click()
    const dialog = page.locator('[data-test="position-edit"]')
    await dialog.getByText('Сейчас в документе: 2').waitFor()
    await dialog.getByRole('button', { name: 'Изменить количество' }).click()
    await dialog.locator('[data-test="edit-quantity-field"]').fill('2,5')
    await dialog.getByRole('button', { name: 'Сохранить' }).click()
    await dialog.getByText('Заказано 2, поставить 2,5?').waitFor()
    await dialog.getByRole('button', { name: 'Да, поставить' }).click()
    await dialog.waitFor({ state: 'detached' })
    assert.equal(await page.locator('[data-test="edit-note"]').innerText(), 'Количество по «Кружка» изменено')
    assert.equal(await page.locator('[data-test="row-count"]:visible').innerText(), '0/2.5')
    const sent = h.service.received().filter((m) => m.c === 'documentPositionQuantity')
    assert.deepEqual(
      sent.map((m) => m.p.confirmOver ?? false),
      [false, true],
    )
    await context.close()
  })

  test('a worker without the permission sees no edit button', async () => {
    const { page, context } = await openDocument()
    await page.locator('[data-test="product-row"]:visible').first().waitFor()
    assert.equal(await page.getByRole('button', { name: 'Править позицию: Кружка' }).count(), 0)
    await context.close()
  })

  test('the scenario run after finishing is followed until it is done', async () => {
    h.service.scenarios({ plans: { collected: [{ type: 'documentState' }, { type: 'apply' }] } })
    const { page, context } = await openDocument()
    await page.locator('[data-test="product-row"]:visible').first().click()
    await page.locator('[data-test="plus"]').click()
    await page.locator('[data-test="plus"]').click()
    await page.locator('[data-test="finish"]').click()
    await page.locator('[data-test="finish-confirm"]').click()
    const dialog = page.locator('[data-test="scenario-dialog"]')
    await dialog.getByText('Документ отправлен').waitFor()
    await dialog.getByText('Сценарий: статус поставлен, документ проведен').waitFor()
    await dialog.getByRole('button', { name: 'К списку' }).click()
    await waitForRoute(page, '/documents')
    await context.close()
  })
})
