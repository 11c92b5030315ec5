// Activation and sign-in screens against the stand-in service.
import assert from 'node:assert/strict'
import { after, afterEach, before, describe, test } from 'node:test'
import { startHarness, waitForReceived, waitForRoute, waitUntil } from './support/harness.mjs'

let h

before(async () => {
  h = await startHarness()
})
after(async () => {
  await h?.close()
})
afterEach(() => h.service.reset())

async function typePin(page, digits) {
  for (const d of digits) await page.locator(`.pin-pad__key[data-key="${d}"]`).click()
}

// Pixels of the danger red in the screenshot of an element's text: none
// when the text is drawn on a plain background.
async function redPixelsUnder(page, element) {
  const box = await element.evaluate((el) => {
    const range = globalThis.document.createRange()
    range.selectNodeContents(el)
    const r = range.getBoundingClientRect()
    return { x: r.x, y: r.y, width: r.width, height: r.height }
  })
  const shot = await page.screenshot({ clip: box })
  return page.evaluate(async (base64) => {
    const bytes = Uint8Array.from(globalThis.atob(base64), (c) => c.charCodeAt(0))
    const image = await globalThis.createImageBitmap(new globalThis.Blob([bytes], { type: 'image/png' }))
    const canvas = new globalThis.OffscreenCanvas(image.width, image.height)
    const context = canvas.getContext('2d')
    context.drawImage(image, 0, 0)
    const { data } = context.getImageData(0, 0, image.width, image.height)
    let red = 0
    for (let i = 0; i < data.length; i += 4) {
      if (data[i] > 200 && data[i + 1] < 110 && data[i + 2] < 110) red += 1
    }
    return red
  }, shot.toString('base64'))
}

async function openActivation(options) {
  const opened = await h.open(options)
  await waitForRoute(opened.page, '/device-auth')
  return opened
}

describe('activation by PIN', () => {
  test('a valid PIN leads to PIN creation, then the menu, with a saved account', async () => {
    const { page, context } = await openActivation()
    await page.locator('[data-test="pin-input"]').pressSequentially('12345678')
    assert.equal(await page.locator('[data-test="pin-input"]').inputValue(), '1234-5678')
    await page.getByRole('button', { name: 'Войти по пин-коду' }).click()
    await waitForRoute(page, '/create-pin')
    assert.ok(!page.url().includes('deviceJwt'), 'tokens never travel in the address')
    assert.deepEqual((await waitForReceived(h.service, 'deviceAuth'))[0].p, { pin: '1234-5678' })
    await page.getByText('Введите PIN-код').waitFor()
    await typePin(page, '246810')
    await page.getByText('Повторите PIN-код').waitFor()
    await typePin(page, '246810')
    await waitForRoute(page, '/menu')
    const accounts = JSON.parse(await page.evaluate(() => globalThis.localStorage.getItem('vn_accounts')))
    assert.equal(accounts.length, 1)
    assert.equal(accounts[0].pin, '246810')
    assert.equal(accounts[0].name, 'Иван Петров')
    await context.close()
  })

  test('an unknown PIN shows the invalid-code text', async () => {
    const { page, context } = await openActivation()
    await page.locator('[data-test="pin-input"]').pressSequentially('99998888')
    await page.keyboard.press('Enter')
    const error = page.locator('[data-test="auth-error"]')
    await error.waitFor()
    assert.equal(await error.innerText(), 'Неверный код или истек срок действия.')
    await context.close()
  })

  test('an error that is not text shows the default failure text', async () => {
    h.service.script('deviceAuth', [{ payload: { error: { reason: 'pin', attempts: [1] } } }])
    const { page, context } = await openActivation()
    await page.locator('[data-test="pin-input"]').pressSequentially('12345678')
    await page.keyboard.press('Enter')
    const error = page.locator('[data-test="auth-error"]')
    await error.waitFor()
    assert.equal(await error.innerText(), 'Ошибка авторизации. Попробуйте еще раз.')
    await context.close()
  })

  test('without an anonymous token the PIN waits for the connection, then goes through once', async () => {
    // Token requests fail until the test lets them through, however slowly it gets there.
    h.service.answerTokenRequests([{ status: 503, body: { error: 'down' } }], { always: { status: 503 } })
    const { page, context } = await openActivation()
    const waiting = page.locator('[data-test="waiting-connection"]')
    await waiting.waitFor()
    // Below it, once the service has been away a while, comes the frame's own line.
    assert.equal(
      (await waiting.innerText()).split('\n')[0],
      'Ждем связи с сервером — войти можно будет, как только она появится.',
    )
    await page.locator('[data-test="pin-input"]').pressSequentially('12345678')
    const submit = page.getByRole('button', { name: 'Войти по пин-коду' })
    assert.ok(await submit.isDisabled())
    await page.keyboard.press('Enter')
    await page.getByRole('button', { name: '📱 Телефон' }).click()
    await page.locator('[data-test="phone-input"]').fill('9001234567')
    await page.locator('[data-test="offer"]').check()
    await page.locator('[data-test="privacy"]').check()
    assert.ok(await page.locator('[data-test="send-code"]').isDisabled())
    await page.getByRole('button', { name: '🔢 Пин-код' }).click()
    h.service.answerTokenRequests([])
    // The page asks again less and less often: up to half a minute apart.
    await waiting.waitFor({ state: 'detached', timeout: 90000 })
    assert.deepEqual(
      h.service.received().filter((m) => m.c === 'deviceAuth'),
      [],
    )
    await page.locator('[data-test="pin-input"]').pressSequentially('12345678')
    await submit.click()
    await waitForRoute(page, '/create-pin')
    assert.equal(h.service.received().filter((m) => m.c === 'deviceAuth').length, 1)
    await context.close()
  })

  test('too many attempts locks the form for the given seconds without an error text', async () => {
    h.service.script('deviceAuth', [{ payload: { error: 'Too many attempts, try again in 30s' } }])
    const { page, context } = await openActivation()
    await page.locator('[data-test="pin-input"]').pressSequentially('12345678')
    await page.keyboard.press('Enter')
    const lock = page.locator('[data-test="pin-lock"]')
    await lock.waitFor()
    assert.match(await lock.innerText(), /Слишком много попыток\.[\s\S]*Подождите (30|29) сек\./)
    assert.equal(await page.locator('[data-test="auth-error"]').count(), 0)
    assert.ok(await page.getByRole('button', { name: '📱 Телефон' }).isDisabled())
    assert.equal(await redPixelsUnder(page, page.locator('[data-test="lock-seconds"]')), 0)
    await context.close()
  })

  test('a second account cannot take a PIN a saved account already uses', async () => {
    const deviceJwt = h.service.issueToken({ sub: 'first' })
    const taken = { id: 'a1', addedAt: 1, name: 'Первый', pin: '111111', deviceJwt, refreshToken: 'r' }
    const { page, context } = await h.open({ localStorage: { vn_accounts: JSON.stringify([taken]) } })
    await waitForRoute(page, '/quick-login')
    await page.getByRole('button', { name: '+ Добавить сотрудника' }).click()
    await waitForRoute(page, '/device-auth')
    await page.locator('[data-test="pin-input"]').pressSequentially('12345678')
    await page.keyboard.press('Enter')
    await waitForRoute(page, '/create-pin')
    await typePin(page, '111111')
    const error = page.locator('[data-test="auth-error"]')
    await error.waitFor()
    assert.equal(
      await error.innerText(),
      'Этот PIN уже занят другим сотрудником на этом устройстве. Придумайте другой.',
    )
    assert.equal(await page.locator('[data-test="pin-step"]').innerText(), 'Введите PIN-код')
    await context.close()
  })
})

describe('activation by phone', () => {
  test('the number is sent with a leading 7 and a complete 6-digit code is sent by itself', async () => {
    const { page, context } = await openActivation()
    await page.getByRole('button', { name: '📱 Телефон' }).click()
    const send = page.locator('[data-test="send-code"]')
    await page.locator('[data-test="phone-input"]').fill('8 (900) 123-45-67')
    assert.ok(await send.isDisabled())
    await page.getByText('Отметьте согласие с офертой и на обработку персональных данных').waitFor()
    await page.locator('[data-test="offer"]').check()
    await page.locator('[data-test="privacy"]').check()
    await send.click()
    await page.getByText('Код из SMS на +7 900 123-45-67').waitFor()
    assert.deepEqual((await waitForReceived(h.service, 'phoneCodeRequest'))[0].p, { phone: '79001234567' })
    await page.locator('[data-test="code-input"]').pressSequentially('123456')
    await waitForRoute(page, '/create-pin')
    const verify = (await waitForReceived(h.service, 'phoneCodeVerify'))[0].p
    assert.deepEqual(verify, { phone: '79001234567', code: '123456' })
    await context.close()
  })

  test('a wrong code shows the service refusal and clears the field', async () => {
    const { page, context } = await openActivation()
    await page.getByRole('button', { name: '📱 Телефон' }).click()
    await page.locator('[data-test="phone-input"]').fill('9001234567')
    await page.locator('[data-test="offer"]').check()
    await page.locator('[data-test="privacy"]').check()
    await page.locator('[data-test="send-code"]').click()
    await page.locator('[data-test="code-input"]').pressSequentially('654321')
    const error = page.locator('[data-test="auth-error"]')
    await error.waitFor()
    assert.equal(await error.innerText(), 'wrong code')
    assert.equal(await page.locator('[data-test="code-input"]').inputValue(), '')
    await context.close()
  })
})

describe('quick sign-in', () => {
  test('a wrong PIN is refused and reported to the service; the right one opens the menu', async () => {
    const token = h.service.issueToken({ sub: 'quick' })
    const saved = {
      id: 'q1',
      addedAt: 1,
      name: 'Анна Смирнова',
      pin: '135790',
      deviceJwt: token,
      refreshToken: 'r',
    }
    const { page, context } = await h.open({ localStorage: { vn_accounts: JSON.stringify([saved]) } })
    await waitForRoute(page, '/quick-login')
    await typePin(page, '000000')
    const error = page.locator('[data-test="auth-error"]')
    await error.waitFor()
    assert.equal(await error.innerText(), 'Неверный PIN-код')
    const refused = await waitForReceived(h.service, 'userPinAuth')
    assert.deepEqual(refused[0].p, { success: false })
    await typePin(page, '135790')
    await waitForRoute(page, '/menu')
    await page.getByText('Анна Смирнова').waitFor()
    const reports = async () => h.service.received().filter((m) => m.c === 'userPinAuth')
    await waitUntil(async () => (await reports()).length >= 2, 'the second PIN report')
    assert.deepEqual((await reports())[1].p, { success: true })
    await context.close()
  })
})
