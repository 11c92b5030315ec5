// What the start screens look like in a real browser: buttons, texts that
// must not run together, the information line and the start menu of an
// account without the inventory system.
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

async function openMenu() {
  const token = h.service.issueToken({ sub: 'screens' })
  const opened = await h.open({ stores: { 'credentials.dat': { device_jwt: token } } })
  await waitForRoute(opened.page, '/menu')
  await opened.page.locator('[data-test="menu-title"]').waitFor()
  return opened
}

async function go(page, route) {
  await page.evaluate((to) => (globalThis.location.hash = `#${to}`), route)
  await waitForRoute(page, route)
}

// Every button drawn on the screen: its text, size and font beside the page's own font.
function shownButtons(page) {
  return page.evaluate(() => {
    const pageFont = globalThis.getComputedStyle(globalThis.document.body).fontFamily
    return [...globalThis.document.querySelectorAll('button')]
      .filter((b) => b.getClientRects().length > 0 && globalThis.getComputedStyle(b).visibility !== 'hidden')
      .map((b) => {
        const box = b.getBoundingClientRect()
        const style = globalThis.getComputedStyle(b)
        return {
          text: b.textContent.trim(),
          width: box.width,
          height: box.height,
          sameFont: style.fontFamily === pageFont,
          fontSize: parseFloat(style.fontSize),
        }
      })
  })
}

function assertButtons(buttons, screen) {
  assert.ok(buttons.length > 0, `${screen} shows buttons`)
  for (const b of buttons) {
    assert.ok(b.height >= 44, `${screen}: "${b.text}" is ${b.height} px high`)
    assert.ok(b.sameFont, `${screen}: "${b.text}" uses another font`)
    assert.ok(b.fontSize >= 13, `${screen}: "${b.text}" has ${b.fontSize} px text`)
  }
}

// Relative luminance contrast of two CSS rgb() colours.
function contrast(a, b) {
  const lum = (css) => {
    const [r, g, bl] = css
      .match(/\d+(\.\d+)?/g)
      .slice(0, 3)
      .map(Number)
    const channel = (v) => {
      const c = v / 255
      return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4
    }
    return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(bl)
  }
  const [hi, lo] = [lum(a), lum(b)].sort((x, y) => y - x)
  return (hi + 0.05) / (lo + 0.05)
}

describe('buttons', () => {
  test('every button of the start screens uses the page font and is at least 44 px high', async () => {
    const saved = {
      id: 's1',
      addedAt: 1,
      name: 'Анна',
      pin: '135790',
      deviceJwt: h.service.issueToken({ sub: 'saved' }),
      refreshToken: 'r',
    }
    const { page, context } = await h.open({ localStorage: { vn_accounts: JSON.stringify([saved]) } })
    await waitForRoute(page, '/quick-login')
    await page.locator('.pin-pad__key').first().waitFor()
    assertButtons(await shownButtons(page), 'quick sign-in')
    await page.getByRole('button', { name: '+ Добавить сотрудника' }).click()
    await waitForRoute(page, '/device-auth')
    assertButtons(await shownButtons(page), 'activation by PIN')
    await page.getByRole('button', { name: '📱 Телефон' }).click()
    assertButtons(await shownButtons(page), 'activation by phone')
    for (const [route, screen, root] of [
      ['/worker-auth', 'worker sign-in', '.worker-auth'],
      ['/contact', 'contact', '.contact'],
      ['/settings/changelog', 'release history', '.changelog'],
    ]) {
      await go(page, route)
      await page.locator(root).waitFor()
      assertButtons(await shownButtons(page), screen)
    }
    await context.close()
  })

  test('the menu buttons, the settings button included, are large enough to hit', async () => {
    const { page, context } = await openMenu()
    assertButtons(await shownButtons(page), 'menu')
    const settings = await page.getByRole('button', { name: 'settings' }).boundingBox()
    assert.ok(settings.width >= 44 && settings.height >= 44, JSON.stringify(settings))
    await context.close()
  })
})

describe('texts', () => {
  test('the menu title and the version are apart', async () => {
    const { page, context } = await openMenu()
    const title = page.locator('[data-test="menu-title"]')
    assert.equal((await title.innerText()).replace(/\s+/g, ' ').trim(), 'Выберите тип документа v0.18.0')
    const words = await title.locator('span').boundingBox()
    const version = await page.locator('[data-test="menu-version"]').boundingBox()
    assert.ok(version.x >= words.x + words.width + 4, `${JSON.stringify(words)} ${JSON.stringify(version)}`)
    await context.close()
  })

  test('each bold lead of the release history is followed by a space', async () => {
    const { page, context } = await openMenu()
    await go(page, '/settings/changelog')
    await page.locator('.changelog li').first().waitFor()
    const items = await page.locator('.changelog li').allInnerTexts()
    assert.ok(items.some((t) => t.startsWith('Запуск. Приложение открывается')))
    assert.ok(items.some((t) => t.startsWith('Печать этикеток на принтеры')))
    const leads = await page.locator('.changelog li > strong').count()
    const glued = await page.evaluate(
      () =>
        [...globalThis.document.querySelectorAll('.changelog li > strong')].filter((b) => {
          const next = b.nextSibling?.textContent ?? ''
          return next !== '' && !/^\s/.test(next)
        }).length,
    )
    assert.ok(leads > 0)
    assert.equal(glued, 0)
    await context.close()
  })

  test('the information line is large and dark enough to read at arm’s length', async () => {
    const { page, context } = await openMenu()
    const line = page.locator('[data-test="info-line"]')
    await line.waitFor()
    const look = await line.evaluate((el) => ({
      size: parseFloat(globalThis.getComputedStyle(el).fontSize),
      color: globalThis.getComputedStyle(el).color,
      background: globalThis.getComputedStyle(globalThis.document.body).backgroundColor,
    }))
    assert.ok(look.size >= 13, `${look.size} px`)
    assert.ok(contrast(look.color, look.background) >= 4.5, JSON.stringify(look))
    await context.close()
  })
})

describe('account without the inventory system', () => {
  test('the menu offers only shipments, says where orders come from and remembers the mode', async () => {
    h.service.configure({ whoAmI: { fullName: 'Ольга', moysklad: false } })
    const { page, context } = await openMenu()
    await page.locator('[data-test="standalone-note"]').waitFor()
    assert.equal(await page.locator('[data-test="standalone-note"]').innerText(), 'Заказы приходят из Ozon.')
    assert.deepEqual(await page.locator('.menu__card .menu__name').allInnerTexts(), ['Отгрузка'])
    const stored = await page.evaluate(() => globalThis.localStorage.getItem('vn_account_mode'))
    assert.deepEqual(JSON.parse(stored), { moysklad: false })
    await context.close()
  })

  test('an account with it gets every card and no note', async () => {
    const { page, context } = await openMenu()
    await page.waitForFunction(() => globalThis.localStorage.getItem('vn_account_mode') !== null)
    assert.deepEqual(await page.locator('.menu__card .menu__name').allInnerTexts(), [
      'Приемка',
      'Заказ покупателя',
      'Отгрузка',
      'Перемещение',
      'Возврат покупателя',
      'Маркетплейсы',
    ])
    assert.equal(await page.locator('[data-test="standalone-note"]').count(), 0)
    await context.close()
  })
})

describe('interface size', () => {
  test('at every size the frame fills the window and the exit dialog stays inside it', async () => {
    const { page, context } = await openMenu()
    for (const [zoom, label] of [
      ['0.9', 'Компакт'],
      ['1', 'Стандарт'],
      ['1.2', 'Крупный'],
      ['1.4', 'Макс'],
    ]) {
      await page.evaluate(() => (globalThis.location.hash = '#/settings?section=scale'))
      await page.locator('[data-section="scale"] .vn-choice', { hasText: label }).click()
      await page.waitForFunction(
        (z) =>
          globalThis
            .getComputedStyle(globalThis.document.documentElement)
            .getPropertyValue('--ui-zoom')
            .trim() === z,
        zoom,
      )
      await go(page, '/menu')
      await page.getByRole('button', { name: 'Выйти' }).click()
      // This engine reports boxes inside a zoomed element in window pixels.
      const m = await page.evaluate(() => {
        const box = (sel) => globalThis.document.querySelector(sel).getBoundingClientRect()
        const root = box('.app-root')
        const dialog = box('[data-test="exit-dialog"]')
        return {
          window: [globalThis.innerWidth, globalThis.innerHeight],
          root: [root.left, root.top, root.right, root.bottom],
          dialog: [dialog.left, dialog.top, dialog.right, dialog.bottom],
        }
      })
      const at = `${label}: ${JSON.stringify(m)}`
      assert.deepEqual(m.root.map(Math.round), [0, 0, ...m.window], at)
      assert.ok(m.dialog[0] >= 0 && m.dialog[1] >= 0, at)
      assert.ok(m.dialog[2] <= m.window[0] && m.dialog[3] <= m.window[1], at)
      await page.getByRole('button', { name: 'Отмена' }).click()
    }
    await context.close()
  })
})
