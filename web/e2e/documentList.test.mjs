// The document list against the stand-in service: paged loading, the cached
// list of an offline start, the search by number and the look-up in the
// inventory system, and giving a document back with a reason.
import assert from 'node:assert/strict'
import { after, afterEach, before, describe, test } from 'node:test'
import { startHarness, waitForReceived, waitForRoute } from './support/harness.mjs'

let h

before(async () => {
  h = await startHarness()
})
after(async () => {
  await h?.close()
})
afterEach(() => h.service.reset())

function orders(n, extra = () => ({})) {
  return Array.from({ length: n }, (_, i) => ({
    id: `o${i}`,
    type: 'order',
    number: String(i + 1).padStart(5, '0'),
    date: `2026-01-10T${String(9 + (i % 10)).padStart(2, '0')}:00:00`,
    counterparty: `Покупатель ${i + 1}`,
    warehouse: 'Основной',
    status: 'pending',
    ...extra(i),
  }))
}

/** Signs in with a device token in the credentials file and opens the orders list from the menu. */
async function openOrders(options = {}) {
  const token = h.service.issueToken({ sub: 'lists' })
  const opened = await h.open({ stores: { 'credentials.dat': { device_jwt: token } }, ...options })
  await waitForRoute(opened.page, '/menu')
  await opened.page.locator('[data-type="order"]').click()
  await waitForRoute(opened.page, '/documents')
  return opened
}

// Views the scroller keeps aside for reuse stay in the page, hidden.
const cards = (page) => page.locator('[data-test="doc-card"]:visible')
const listRequests = () => h.service.received().filter((m) => m.c === 'getDocumentList')

describe('loading', () => {
  test('the first run stops at the row budget; "Загрузить еще" fetches the rest; the menu counts them', async () => {
    h.service.setFixtures({ pageSize: 100, documentLists: { order: orders(250) } })
    const { page, context } = await openOrders()
    const more = page.locator('[data-test="load-more"]')
    await more.waitFor()
    assert.equal(await more.innerText(), 'Загрузить еще 50')
    assert.deepEqual(
      listRequests().map((m) => m.p.offset ?? 0),
      [0, 100],
    )
    assert.ok(listRequests().every((m) => m.p.maxPages === 1))
    // Two cards a row at this width, and only the rows on screen are rendered.
    assert.ok((await cards(page).count()) < 100)
    await more.click()
    await more.waitFor({ state: 'detached' })
    assert.deepEqual(
      listRequests().map((m) => m.p.offset ?? 0),
      [0, 100, 200],
    )
    await page.locator('.doc-list__back').click()
    await waitForRoute(page, '/menu')
    assert.equal(await page.locator('[data-type="order"] .menu__count').innerText(), '250')
    await context.close()
  })

  test('an offline start shows the cached list faded, with the age of the data', async () => {
    h.service.setOffline(true)
    try {
      const yesterday = new Date(Date.now() - 24 * 60 * 60 * 1000)
      const cached = JSON.stringify({ cachedAt: yesterday.getTime(), data: orders(3) })
      const { page, context } = await openOrders({ localStorage: { 'vn_cache:list:shared:order': cached } })
      await cards(page).first().waitFor()
      assert.equal(await cards(page).count(), 3)
      assert.equal(await page.locator('.doc-card--unconfirmed:visible').count(), 3)
      assert.equal(
        await cards(page)
          .first()
          .evaluate((e) => globalThis.getComputedStyle(e).opacity),
        '0.55',
      )
      const banner = page.locator('.connection-banner--offline')
      await banner.waitFor({ timeout: 60000 })
      const two = (n) => String(n).padStart(2, '0')
      const age = `${two(yesterday.getDate())}.${two(yesterday.getMonth() + 1)} ${two(yesterday.getHours())}:${two(yesterday.getMinutes())}`
      assert.equal(
        await banner.locator('[data-test="offline-strip-text"]').innerText(),
        `📴 Нет связи — работаем офлайн, данные от ${age}`,
      )
      await context.close()
    } finally {
      h.service.setOffline(false)
    }
  })

  test('when the service is back, the list opened from its copy loads by itself and its line goes', async () => {
    h.service.setFixtures({ pageSize: 100, documentLists: { order: orders(2) } })
    h.service.setOffline(true)
    try {
      const cached = JSON.stringify({ cachedAt: Date.now() - 60 * 60 * 1000, data: orders(3) })
      const { page, context } = await openOrders({ localStorage: { 'vn_cache:list:shared:order': cached } })
      const strip = page.locator('.connection-banner:not(.connection-banner--none)')
      await page.locator('.connection-banner--offline').waitFor({ timeout: 60000 })
      assert.equal(await cards(page).count(), 3)
      // The list's own load ends on its limit first: a request still held for
      // the connection is sent when it comes back, and one answered past its
      // limit is asked again.
      await page.locator('[data-test="list-progress"]').waitFor({ state: 'detached', timeout: 60000 })
      const asked = listRequests().length
      const handshakes = h.service.handshakes().length
      h.service.setOffline(false)
      // Back: the copy's line goes, the service's rows replace the copy's, and the worker never left the list.
      await strip.waitFor({ state: 'detached', timeout: 60000 })
      await page.waitForFunction(
        () => globalThis.document.querySelectorAll('.doc-card--unconfirmed').length === 0,
      )
      assert.equal(await cards(page).count(), 2)
      assert.ok(h.service.handshakes().length > handshakes)
      assert.equal(listRequests().length, asked + 1)
      assert.equal(await page.evaluate(() => globalThis.location.hash), '#/documents')
      await context.close()
    } finally {
      h.service.setOffline(false)
    }
  })

  test('banners that come late move nothing and lie over nothing; the send queue says it is offline', async () => {
    h.service.setOffline(true)
    try {
      const { page, context } = await openOrders()
      const tools = page.locator('.doc-list__tools')
      await tools.waitFor()
      const top = () => tools.evaluate((e) => Math.round(e.getBoundingClientRect().top))
      // The screen slides in first; the place counts once it stays put.
      let before = await top()
      for (let last = NaN; before !== last;) {
        last = before
        await page.waitForTimeout(200)
        before = await top()
      }
      assert.equal(await page.locator('.connection-banner--offline').count(), 0)
      await page.locator('.connection-banner--offline').waitFor({ timeout: 60000 })
      await page.locator('[data-test="offline-banner"]').waitFor({ timeout: 60000 })
      assert.equal(await top(), before)
      // The frame's line about the service is one with the screen's strip,
      // at every width: laid over the strip, it hid half of it.
      for (const width of [1280, 700, 360]) {
        await page.setViewportSize({ width, height: 720 })
        assert.equal(await page.locator('[data-test="offline-banner"]').count(), 1)
        const inside = await page.locator('[data-test="offline-banner"]').evaluate((line) => {
          const strip = line.closest('.connection-banner--offline')
          if (!strip) return 'outside the strip'
          const [a, b] = [line, strip].map((e) => e.getBoundingClientRect())
          return a.top >= b.top && a.bottom <= b.bottom
            ? 'inside'
            : `${a.top}-${a.bottom} in ${b.top}-${b.bottom}`
        })
        assert.equal(inside, 'inside', `at ${width} px`)
      }
      await page.evaluate(() => (globalThis.location.hash = '#/send-queue'))
      await page.locator('.send-queue .connection-banner--offline').waitFor({ timeout: 60000 })
      await context.close()
    } finally {
      h.service.setOffline(false)
    }
  })

  test('the first page replaces the cached rows and drops those the service no longer lists', async () => {
    h.service.setFixtures({ pageSize: 100, documentLists: { order: orders(2) } })
    const cached = JSON.stringify({ cachedAt: Date.now(), data: orders(3) })
    const { page, context } = await openOrders({ localStorage: { 'vn_cache:list:shared:order': cached } })
    await page.waitForFunction(() => {
      const shown = [...globalThis.document.querySelectorAll('[data-test="doc-card"]')].filter((e) =>
        e.checkVisibility({ visibilityProperty: true }),
      )
      return (
        shown.map((e) => e.dataset.id).join() === 'o1,o0' &&
        !shown.some((e) => e.matches('.doc-card--unconfirmed'))
      )
    })
    const stored = await page.evaluate(() =>
      JSON.parse(globalThis.localStorage.getItem('vn_cache:list:shared:order')),
    )
    assert.deepEqual(
      stored.data.map((d) => d.id),
      ['o0', 'o1'],
    )
    await context.close()
  })
})

describe('search', () => {
  test('a number typed anywhere with leading zeros opens its document on Enter', async () => {
    h.service.setFixtures({ pageSize: 100, documentLists: { order: orders(30) } })
    const { page, context } = await openOrders()
    await cards(page).first().waitFor()
    await page.locator('.doc-list__header h1').click()
    await page.keyboard.type('00177')
    await page.keyboard.press('Backspace')
    // The field the list focuses draws no caret while nobody types into it.
    assert.equal(await page.locator('.doc-list__search').inputValue(), '0017')
    assert.equal(await page.evaluate(() => globalThis.document.activeElement.readOnly), true)
    await page.keyboard.press('Enter')
    await waitForRoute(page, '/documents/o16')
    await context.close()
  })

  test('a number the list lacks is looked up once: the one found in the filter opens', async () => {
    h.service.setFixtures({ pageSize: 100, documentLists: { order: orders(2) } })
    h.service.script('findDocument', [
      { payload: { items: [{ id: 'x9', type: 'order', number: '999', status: 'pending', inFilter: true }] } },
    ])
    const { page, context } = await openOrders()
    await cards(page).first().waitFor()
    await page.locator('.doc-list__search').click()
    await page.locator('.doc-list__search').fill('999')
    await page.keyboard.press('Enter')
    await waitForRoute(page, '/documents/x9')
    const asked = await waitForReceived(h.service, 'findDocument')
    assert.deepEqual(asked[0].p, { type: 'order', number: '999' })
    await context.close()
  })

  test('the notes of the look-up: outside the picked statuses, and not found', async () => {
    h.service.setFixtures({
      pageSize: 100,
      documentLists: { order: orders(2) },
      outsideFilter: { order: [{ id: 'x1', type: 'order', number: '555', stateName: 'Отгружен' }] },
    })
    const { page, context } = await openOrders()
    await cards(page).first().waitFor()
    const search = page.locator('.doc-list__search')
    const note = page.locator('[data-test="find-note"]')
    await search.click()
    await search.fill('555')
    await search.press('Enter')
    await note.waitFor()
    assert.equal(
      await note.innerText(),
      'Документ №555 есть в МоемСкладе, но его статус «Отгружен» не входит в статусы для сборки. Статусы настраиваются в МоемСкладе: Приложения → Варнокет → Настройки → Документы → «Заказ покупателя», пункт «Статусы документа…, при выборе которых потребуется проверка»',
    )
    await search.fill('404')
    await search.press('Enter')
    await page.getByText('Документ №404 в МоемСкладе не найден').waitFor()
    // Asked once per number; the empty list's button asks again.
    await search.press('Enter')
    await page.getByRole('button', { name: 'Найти в МоемСкладе' }).click()
    await page.getByText('Документ №404 в МоемСкладе не найден').waitFor()
    const asked = h.service.received().filter((m) => m.c === 'findDocument')
    assert.deepEqual(
      asked.map((m) => m.p.number),
      ['555', '404', '404'],
    )
    await context.close()
  })
})

describe('roles', () => {
  test('giving back a document with a required reason asks for it and sends it', async () => {
    h.service.setFixtures({ pageSize: 100, documentLists: { order: orders(1) } })
    h.service.desk({
      rolesEnabled: true,
      worker: { roles: ['collector'], activeRole: 'collector' },
      controlSettings: { releaseReasonRequired: true, releaseReasons: ['Нет товара', 'Конец смены'] },
      stages: { o0: { stage: 'collecting', collector: { id: 'w1', name: 'Иван Петров' }, releases: [] } },
    })
    const { page, context } = await openOrders()
    await page.locator('[data-choice="collecting"]').click()
    await page.getByText('Собирает Иван Петров').waitFor()
    await page.getByRole('button', { name: 'Снять с себя' }).click()
    const dialog = page.locator('[data-test="release-reason"]')
    const confirm = dialog.getByRole('button', { name: 'Снять' })
    assert.equal(await confirm.isDisabled(), true)
    await dialog.locator('input').fill('   ')
    assert.equal(await confirm.isDisabled(), true)
    await dialog.getByRole('button', { name: 'Конец смены' }).click()
    await confirm.click()
    await dialog.waitFor({ state: 'detached' })
    await page.locator('[data-choice="new"]').click()
    await page.getByText('Новый').waitFor()
    assert.deepEqual(h.service.deskState().stages.o0.releases, [{ reason: 'Конец смены', auto: false }])
    await context.close()
  })
})
