// The service's withdrawal question in Chromium: a dialog over whatever
// screen is open, answered through the stand-in, kept open with the
// service's error, and closed by a notice for its task.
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

async function openMenu() {
  const token = h.service.issueToken({ sub: 'withdrawal' })
  const opened = await h.open({ stores: { 'credentials.dat': { device_jwt: token } } })
  await waitForRoute(opened.page, '/menu')
  return opened
}

describe('withdrawal question', () => {
  test('covers the screen, shows the document and goes once the answer is accepted', async () => {
    const { page, context } = await openMenu()
    h.service.withdrawAsk({ taskId: 't1', documentNumber: '42' })
    const dialog = page.locator('[data-test="withdraw-ask"]')
    await dialog.waitFor()
    assert.equal(
      (await dialog.innerText()).replace(/\s+/g, ' ').trim(),
      'Вывести коды из оборота? Сервер просит подтвердить вывод кодов из оборота по этому документу. Документ №42. Не выводить Вывести',
    )
    // Nothing under the dialog can be pressed.
    const onTop = await page.evaluate(() => {
      const el = globalThis.document.elementFromPoint(5, 5)
      return !!el?.querySelector(':scope > [data-test="withdraw-ask"]')
    })
    assert.ok(onTop, 'the backdrop covers the screen')
    await page.getByRole('button', { name: 'Вывести', exact: true }).click()
    await dialog.waitFor({ state: 'detached' })
    assert.deepEqual(
      { state: h.service.markingState().tasks.t1.state, confirm: h.service.markingState().tasks.t1.confirm },
      { state: 'confirmed', confirm: true },
    )
    await context.close()
  })

  test('keeps the question with the service error until a notice for its task closes it', async () => {
    const { page, context } = await openMenu()
    h.service.push('czWithdrawAsk.push', { taskId: 'gone', question: 'Вывести коды по отгрузке?' })
    const dialog = page.locator('[data-test="withdraw-ask"]')
    await dialog.getByText('Вывести коды по отгрузке?').waitFor()
    await page.getByRole('button', { name: 'Не выводить' }).click()
    const error = page.locator('[data-test="withdraw-ask-error"]')
    await error.waitFor()
    assert.equal(await error.innerText(), 'Ответ не принят: задача не найдена')
    assert.equal(await error.evaluate((el) => globalThis.getComputedStyle(el).color), 'rgb(245, 158, 11)')
    h.service.withdrawNotice({ taskId: 'other', state: 'skipped' })
    h.service.withdrawNotice({ taskId: 'gone', state: 'expired' })
    await dialog.waitFor({ state: 'detached' })
    const stored = await page.evaluate(() =>
      JSON.parse(globalThis.localStorage.getItem('vn_withdraw_notice')),
    )
    assert.equal(stored.taskId, 'gone')
    assert.equal(stored.state, 'expired')
    await context.close()
  })
})
