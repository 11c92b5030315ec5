// The devices screen in Chromium against the stand-in service: revoking a
// device's session signs that device out, and an activation code issued
// for an employee activates a second device once.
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

/** A signed-in device showing the menu, with its own session at the service. */
async function openDevice(jti) {
  const token = h.service.issueToken({ sub: 'account-1', jti })
  const opened = await h.open({ stores: { 'credentials.dat': { device_jwt: token } } })
  await waitForRoute(opened.page, '/menu')
  return opened
}

async function openDevicesScreen() {
  h.service.desk({ worker: { admin: true } })
  const opened = await openDevice('admin-computer')
  await opened.page.evaluate(() => (globalThis.location.hash = '#/settings/account/devices'))
  await opened.page.getByText('Телефоны, терминалы и компьютеры').waitFor()
  return opened
}

const rowOf = (page, title) => page.locator('[data-test="session-row"]', { hasText: title })

/**
 * The administrator presses the employee and waits for the code. A press
 * that brought nothing (the list still settling under a busy machine's
 * page) or an answer later than the page's own limit, which the page says,
 * is pressed again, as a worker does; each such press is told.
 */
async function issueCode(page, employee, card) {
  const said = page.locator('[data-test="pin-error"]').filter({ hasText: /\S/ })
  for (let press = 1; ; press++) {
    await employee.click()
    const outcome = await Promise.race([
      card.waitFor().then(() => 'card'),
      said.waitFor().then(() => 'error'),
    ]).catch(() => 'nothing')
    if (outcome === 'card') return
    const told = outcome === 'error' ? `"${await said.innerText()}"` : 'nothing'
    const asked = h.service.received().filter((m) => m.c === 'tsdGeneratePin').length
    console.log(`# press ${press} on the employee brought ${told}; the service was asked ${asked} times`)
    assert.ok(press < 3, `no code after ${press} presses: the last brought ${told}`)
  }
}

describe('devices screen', () => {
  test('revokes a session in two presses, and the revoked device is signed out', async () => {
    const phone = await openDevice('phone-1')
    // The phone reports its own (empty) printer list once it connects; the
    // session's printers are set after that, or the report would undo them.
    await waitForReceived(h.service, 'reportPrinters')
    h.service.devices({ sessions: [{ jti: 'phone-1', userId: 'w1', name: 'Urovo DT50', printers: [{}] }] })
    const admin = await openDevicesScreen()
    const { page } = admin
    const row = rowOf(page, 'Urovo DT50')
    await row.waitFor()
    assert.match(await row.innerText(), /Иван Петров[\s\S]*Последний обмен: сейчас[\s\S]*принтеров: 1/)
    assert.equal(await page.locator('[data-test="session-row"]').filter({ visible: true }).count(), 2)

    await row.getByRole('button', { name: 'Отозвать' }).click()
    const hint = page.locator('[data-test="revoke-hint"]')
    assert.equal(
      await hint.innerText(),
      'Устройство перестанет видеть заказы, пока сотрудник не войдет на нем заново по новому коду.',
    )
    assert.deepEqual(
      h.service.received().filter((m) => m.c === 'tsdRevokeSession'),
      [],
      'the first press only asks for confirmation',
    )
    await row.getByRole('button', { name: 'Точно отозвать' }).click()
    await row.getByText('Последний обмен: отозвано').waitFor()
    assert.equal(await row.getByRole('button').count(), 0)
    assert.equal(await hint.count(), 0)
    assert.deepEqual((await waitForReceived(h.service, 'tsdRevokeSession'))[0].p, { jti: 'phone-1' })

    // The phone was told to log out and goes back to activation.
    await waitForRoute(phone.page, '/device-auth')
    await phone.context.close()
    await admin.context.close()
  })

  test('issues an activation code that activates a second device, and never logs or stores it', async () => {
    const admin = await openDevicesScreen()
    const { page, consoleLines } = admin
    await page.getByRole('button', { name: 'Выдать код активации' }).click()
    await page.getByText('Кому выдать код').waitFor()
    await page.getByPlaceholder('Имя или телефон').fill('+7 900 765')
    // The scroller keeps spare rows for reuse, hidden.
    const employees = page.locator('[data-test="employee-row"]').filter({ visible: true })
    await employees.first().waitFor()
    assert.deepEqual(await employees.allInnerTexts(), ['Ольга Смирнова\n+7 900 765-43-21'])
    const card = page.locator('[data-test="pin-card"]')
    await issueCode(page, employees.first(), card)
    assert.match(await card.innerText(), /^Код для сотрудника: Ольга Смирнова/)
    const pin = await page.locator('[data-test="pin-code"]').innerText()
    assert.match(pin, /^\d{4}-\d{4}$/)
    assert.match(await page.locator('[data-test="pin-left"]').innerText(), /^Действует еще [45]:\d\d$/)
    const stored = await page.evaluate(() => JSON.stringify({ ...globalThis.localStorage }))
    assert.ok(!stored.includes(pin), 'the code is not in page storage')
    assert.ok(!consoleLines.some((line) => line.includes(pin)), 'the code is not logged')

    // The employee types the code on a new device.
    const phone = await h.open()
    await waitForRoute(phone.page, '/device-auth')
    await phone.page.locator('[data-test="pin-input"]').pressSequentially(pin.replace('-', ''))
    await phone.page.getByRole('button', { name: 'Войти по пин-коду' }).click()
    await waitForRoute(phone.page, '/create-pin')

    await page.getByRole('button', { name: 'Готово' }).click()
    await card.waitFor({ state: 'detached' })
    await page.locator('[data-test="session-row"]', { hasText: 'Ольга Смирнова' }).waitFor()

    // The code is spent: a third device cannot use it.
    const third = await h.open()
    await waitForRoute(third.page, '/device-auth')
    await third.page.locator('[data-test="pin-input"]').pressSequentially(pin.replace('-', ''))
    await third.page.keyboard.press('Enter')
    const refused = third.page.locator('[data-test="auth-error"]')
    await refused.waitFor()
    assert.equal(await refused.innerText(), 'Неверный код или истек срок действия.')
    await third.context.close()
    await phone.context.close()
    await admin.context.close()
  })

  test('shows the administrator-only text to anyone else and sends nothing', async () => {
    const { page, context } = await openDevice('worker-phone')
    await page.evaluate(() => (globalThis.location.hash = '#/settings/account/devices'))
    await page.getByText('Этот раздел доступен администратору аккаунта.').waitFor()
    assert.deepEqual(
      h.service.received().filter((m) => m.c.startsWith('tsd') && m.c !== 'tsdPing'),
      [],
    )
    await context.close()
  })
})
