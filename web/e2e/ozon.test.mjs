// The Ozon screens in a real browser against the stand-in service: the shop
// keys (checked before sending, sent once, never kept in the page), the
// shipments list with its filter, cooldown and ship button, and the refusal
// of an account without a connected shop.
import assert from 'node:assert/strict'
import { after, afterEach, before, describe, test } from 'node:test'
import { setTimeout } from 'node:timers'
import { startHarness, waitForRoute } from './support/harness.mjs'

let h

before(async () => {
  h = await startHarness()
})
after(async () => {
  await h?.close()
})
afterEach(() => h.service.reset())

async function openAt(route) {
  const token = h.service.issueToken({ sub: 'ozon-screens' })
  const opened = await h.open({ stores: { 'credentials.dat': { device_jwt: token } } })
  await waitForRoute(opened.page, '/menu')
  await opened.page.evaluate((to) => (globalThis.location.hash = `#${to}`), route)
  await waitForRoute(opened.page, route)
  return opened
}

/** Waits until the locator matches n elements. */
async function waitCount(locator, n) {
  for (let i = 0; (await locator.count()) !== n; i++) {
    if (i > 100) assert.equal(await locator.count(), n)
    await new Promise((r) => setTimeout(r, 100))
  }
}

const sent = (name) => h.service.received().filter((m) => m.c === name)
const posting = (postingNumber, clientId, status = 'awaiting_packaging') => ({
  postingNumber,
  clientId,
  status,
})

describe('the shop keys', () => {
  test('refuses a bad form without sending it, saves a good one once and forgets the key', async () => {
    const { page, context } = await openAt('/settings/account/marketplaces')
    await page.getByText('Магазинов пока нет. Добавьте ключи — заказы появятся в списке отгрузок.').waitFor()
    await page.locator('[data-test="ozon-shop-client-id"]').fill('12a')
    await page.locator('[data-test="ozon-shop-api-key"]').fill('ab cd')
    await page.locator('[data-test="ozon-shop-save"]').click()
    await page.getByText('Client-Id состоит только из цифр').waitFor()
    await page.getByText('В Api-Key не должно быть пробелов').waitFor()
    assert.deepEqual(sent('ozonCredentialsSave'), [])

    assert.equal(await page.locator('[data-test="ozon-shop-api-key"]').getAttribute('type'), 'password')
    await page.locator('[data-test="ozon-shop-title"]').fill('  Мой магазин ')
    await page.locator('[data-test="ozon-shop-client-id"]').fill('123456')
    await page.locator('[data-test="ozon-shop-api-key"]').fill(' secret-key ')
    await page.locator('[data-test="ozon-shop-save"]').click()
    await page.getByText('Магазин сохранен, ключи проверены').waitFor()
    assert.deepEqual(
      sent('ozonCredentialsSave').map((m) => m.p),
      [{ clientId: '123456', apiKey: 'secret-key', title: 'Мой магазин' }],
    )
    const row = page.locator('[data-test="ozon-shop"]')
    await row.getByText('Client-Id ••••56').waitFor()
    assert.equal(await page.locator('[data-test="ozon-shop-api-key"]').inputValue(), '')
    const kept = await page.evaluate(() => JSON.stringify({ ...globalThis.localStorage }))
    assert.ok(!kept.includes('secret-key'), 'the key is not in the page storage')

    await row.locator('[data-test="ozon-shop-check"]').click()
    await page.getByText('Ozon принял ключи').waitFor()
    assert.deepEqual(sent('ozonCredentialsCheck').at(-1).p, { clientId: '123456' })

    await row.locator('[data-test="ozon-shop-delete"]').click()
    await row.getByText('Точно удалить').waitFor()
    assert.deepEqual(sent('ozonCredentialsDelete'), [])
    await row.locator('[data-test="ozon-shop-delete"]').click()
    await page.getByText('Магазин удален').waitFor()
    await page.getByText('Магазинов пока нет. Добавьте ключи — заказы появятся в списке отгрузок.').waitFor()
    await context.close()
  })
})

describe('the shipments list', () => {
  test('filters by shop, counts the cooldown down and ships a posting', async () => {
    h.service.ozon({
      shops: [
        { clientId: '555', title: 'Мой магазин' },
        { clientId: '777', title: 'Второй магазин' },
      ],
      postings: [
        posting('12345678-0001-1', '555'),
        posting('12345678-0002-1', '555', 'awaiting_deliver'),
        posting('87654321-0001-1', '777'),
      ],
    })
    const { page, context } = await openAt('/marketplaces/ozon')
    const items = page.locator('[data-test="ozon-shipment"]:visible')
    await items.nth(2).waitFor()
    const refresh = page.locator('[data-test="ozon-refresh"]')
    assert.match(await refresh.innerText(), /^Обновить через 1[12]\d с$/)
    assert.equal(await refresh.isDisabled(), true)
    const before = await refresh.innerText()
    await page.waitForFunction(
      (text) => globalThis.document.querySelector('[data-test="ozon-refresh"]').innerText !== text,
      before,
    )

    const stores = page.locator('[data-test="ozon-stores"] button')
    assert.deepEqual(await stores.allInnerTexts(), ['Все', 'Мой магазин', 'Второй магазин'])
    await stores.nth(2).click()
    await waitCount(items, 1)
    assert.match(await items.first().innerText(), /87654321-0001-1/)
    await stores.nth(0).click()
    await waitCount(items, 3)

    const first = page.locator('[data-test="ozon-shipment"][data-id="ozon:555:12345678-0001-1"]:visible')
    assert.equal(await first.locator('[data-test="ozon-status"]').innerText(), 'ожидает сборки')
    await first.locator('[data-test="ozon-ship"]').click()
    await first.locator('[data-test="ozon-print"]').waitFor()
    assert.equal(await first.locator('[data-test="ozon-status"]').innerText(), 'ожидает отгрузки')
    assert.deepEqual(h.service.ozonState().shipped, ['ozon:555:12345678-0001-1'])
    await context.close()
  })

  test('points an account without a connected shop to its settings', async () => {
    const { page, context } = await openAt('/marketplaces/ozon')
    const refusal = page.locator('[data-test="ozon-refusal"]')
    await refusal.getByText('Подключите магазин Ozon в настройках').waitFor()
    await refusal.getByRole('button', { name: 'Настройки Ozon' }).click()
    await waitForRoute(page, '/settings/account/marketplaces')
    await context.close()
  })
})
