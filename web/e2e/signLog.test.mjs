// The sign-log screen in Chromium: the journal as stored in the page's
// local storage, its rows, the confirmation before clearing and the empty state.
import assert from 'node:assert/strict'
import { after, before, describe, test } from 'node:test'
import { startHarness, waitForRoute } from './support/harness.mjs'

let h

before(async () => {
  h = await startHarness()
})
after(async () => {
  await h?.close()
})

const THUMBPRINT = '0123456789ABCDEF0123456789ABCDEF0123WXYZ'

function journal() {
  const events = ['auth', 'refused', 'consent', 'revoke', 'document']
  return Array.from({ length: 200 }, (_, i) => ({
    at: new Date(Date.UTC(2026, 2, 5, 12, 0) - i * 60_000).toISOString(),
    event: events[i % events.length],
    thumbprint: THUMBPRINT,
    ...(i % 5 === 4 ? { note: 'УПД' } : {}),
  }))
}

async function openSignLog(stored) {
  const token = h.service.issueToken({ sub: 'sign-log' })
  const opened = await h.open({
    stores: { 'credentials.dat': { device_jwt: token } },
    localStorage: stored === undefined ? {} : { vn_sign_log: stored },
  })
  await waitForRoute(opened.page, '/menu')
  await opened.page.evaluate(() => (globalThis.location.hash = '#/sign-log'))
  await opened.page.getByText('Журнал подписей').waitFor()
  return opened
}

describe('sign-log screen', () => {
  test('shows the journal in a virtual list, marks refusals and consent, and clears after confirmation', async () => {
    const { page, context } = await openSignLog(JSON.stringify(journal()))
    await page.getByText('Всего записей: 200').waitFor()
    const rows = page.locator('[data-test="sign-log-row"]')
    const rendered = await rows.count()
    assert.ok(rendered > 0 && rendered < 200, `rendered ${rendered} rows`)

    // The scroller reuses row elements, so the page order is the order on screen.
    const first = await rows.evaluateAll((els) =>
      els
        .map((el) => ({
          top: el.getBoundingClientRect().top,
          text: el.innerText.replace(/\s+/g, ' ').trim(),
          edge: globalThis.getComputedStyle(el).borderLeftColor,
          height: el.getBoundingClientRect().height,
        }))
        .sort((a, b) => a.top - b.top)
        .slice(0, 5),
    )
    assert.match(first[0].text, /^Подпись для Честного Знака 5 марта.* Сертификат 012345…WXYZ$/)
    assert.match(first[1].text, /^Отказ в подписи /)
    assert.match(first[4].text, /^Подпись документа .* УПД$/)
    assert.equal(first[0].height, 64)
    const transparent = 'rgba(0, 0, 0, 0)'
    assert.equal(first[0].edge, transparent)
    assert.equal(first[1].edge, 'rgb(239, 68, 68)')
    assert.equal(first[2].edge, 'rgb(45, 155, 78)')
    assert.equal(first[3].edge, 'rgb(239, 68, 68)')

    await page.getByRole('button', { name: 'Очистить журнал' }).click()
    await page.getByText('Журнал на сервере останется.').waitFor()
    await page.getByRole('button', { name: 'Отмена' }).click()
    await page.getByText('Журнал на сервере останется.').waitFor({ state: 'detached' })
    await page.getByRole('button', { name: 'Очистить журнал' }).click()
    await page.locator('.vn-backdrop').click({ position: { x: 5, y: 5 } })
    await page.getByText('Удалить все записи с этого компьютера?').waitFor({ state: 'detached' })
    assert.ok(await page.evaluate(() => globalThis.localStorage.getItem('vn_sign_log') !== null))

    await page.getByRole('button', { name: 'Очистить журнал' }).click()
    await page.getByRole('button', { name: 'Удалить' }).click()
    await page.getByText('Записей пока нет').waitFor()
    assert.equal(await page.evaluate(() => globalThis.localStorage.getItem('vn_sign_log')), null)
    await context.close()
  })

  test('a stored value that is not a journal shows the empty state', async () => {
    const { page, context } = await openSignLog('{"not": "a journal"}')
    await page.getByText('Записей пока нет').waitFor()
    await page
      .getByText('Сюда попадают подписи для Честного Знака, отказы и все, что связано с разрешением')
      .waitFor()
    assert.equal(await page.locator('[data-test="sign-log-row"]').count(), 0)
    await context.close()
  })
})
