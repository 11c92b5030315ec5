// The demo's screens at every interface size, in the real program: the
// frame fills the window exactly and the workplace's finish button stays on
// screen at each size, at the default window and at the smallest one; the
// administration screens, settings and Ozon screens open and tell the truth
// about the demo. A picture of every screen at every size is kept as an
// artefact.
import { describe } from 'node:test'
import assert from 'node:assert/strict'
import { mkdirSync, writeFileSync } from 'node:fs'
import { createServer } from 'node:net'
import { join } from 'node:path'
import { LOW_CONTRAST } from './lib/contrast.mjs'
import { Driver, privateHome, sleep } from './lib/webdriver.mjs'
import { casesWithin } from './lib/cases.mjs'

const it = casesWithin(900_000)

const ARTIFACTS = process.env.VARNOKET_ARTIFACTS ?? new URL('../../build/artifacts', import.meta.url).pathname

const SIZES = [
  [0.9, 'Компакт'],
  [1, 'Стандарт'],
  [1.2, 'Крупный'],
  [1.4, 'Макс'],
]
const WINDOWS = [
  [1100, 800],
  [900, 700],
]

// The worker's screens and the administrator's, each a route and what shows it has loaded.
const WORKER_SCREENS = [
  ['/menu', 'menu', `!!document.querySelector('[data-type="receiving"]')`],
  [
    '/settings?section=scale',
    'settings-scale',
    `!!document.querySelector('[data-section="scale"] .vn-choice')`,
  ],
  ['/settings?section=print', 'settings-print', `!!document.querySelector('[data-test="check-engine"]')`],
  ['/settings?section=cz', 'settings-cz', `document.body.innerText.includes('В демо-режиме вывод кодов')`],
  ['/marketplaces/ozon', 'ozon-shipments', `!!document.querySelector('[data-test="ozon-refresh"]')`],
  [
    '/settings?section=assortment',
    'settings-assortment',
    `!!document.querySelector('[data-test="assortment-status"]')`,
  ],
]
const ADMIN_PATH = 'Настройки › Администратор'
const ACCOUNT_PATH = 'Настройки › Администратор › Настройки аккаунта'
const ADMIN_SCREENS = [
  ['/settings/admin', 'admin', null],
  ['/settings/employees', 'employees', ADMIN_PATH],
  ['/settings/control', 'control', ADMIN_PATH],
  ['/settings/scenarios', 'scenarios', ADMIN_PATH],
  ['/settings/reports', 'reports', ADMIN_PATH],
  ['/settings/timesheet', 'timesheet', ADMIN_PATH],
  ['/settings/account', 'account', ADMIN_PATH],
  ['/settings/account/documents', 'account-documents', ACCOUNT_PATH],
  ['/settings/account/general', 'account-general', ACCOUNT_PATH],
  ['/settings/account/devices', 'account-devices', ACCOUNT_PATH],
  ['/settings/account/marketplaces', 'account-marketplaces', ACCOUNT_PATH],
]

// Controls of the administration screens smaller than a finger, at the standard size.
const SMALL_CONTROLS = `
  return [...document.querySelectorAll('.admin-screen button, .admin-screen input:not([type="checkbox"]):not([type="radio"]), .admin-screen select')]
    .filter((e) => e.offsetWidth > 0 && (e.offsetWidth < 44 || e.offsetHeight < 44))
    .map((e) => (e.getAttribute('aria-label') || e.innerText || e.placeholder || e.className).trim() + ' ' + e.offsetWidth + '×' + e.offsetHeight)`

// Whether an element lies inside the window; boxes inside the zoomed frame come in zoomed units.
const inView = (selector) => `
  const zoom = parseFloat(getComputedStyle(document.documentElement).getPropertyValue('--ui-zoom'))
  const r = document.querySelector('${selector}')?.getBoundingClientRect()
  return !!r && r.top * zoom >= 0 && r.bottom * zoom <= innerHeight`

const routeIs = (path) =>
  `return location.hash === '#${path}' && document.querySelector('#app').children.length > 0`

const clickText = (selector, text) =>
  `const el = [...document.querySelectorAll(${JSON.stringify(selector)})].find((e) => e.innerText.includes(${JSON.stringify(text)})); if (el) el.click(); return !!el`

const bodyHas = (text) => `return document.body.innerText.includes(${JSON.stringify(text)})`

async function absentServiceUrl() {
  const server = createServer()
  await new Promise((r) => server.listen(0, '127.0.0.1', r))
  const { port } = server.address()
  await new Promise((r) => server.close(r))
  return `http://127.0.0.1:${port}`
}

async function screenshot(driver, name) {
  // Let a screen's transition end and the window repaint.
  await sleep(400)
  mkdirSync(ARTIFACTS, { recursive: true })
  writeFileSync(join(ARTIFACTS, `sizes-${name}.png`), Buffer.from(await driver.screenshot(), 'base64'))
}

async function go(driver, route, ready = 'true') {
  await driver.execute(`location.hash = '#${route}'`)
  await driver.waitFor(`${routeIs(route)} && (${ready})`)
}

async function setWindow(driver, width, height) {
  await driver.request('POST', driver.s('/window/rect'), { width, height })
  await driver.waitFor(`return innerWidth === ${width} && innerHeight === ${height}`)
}

async function chooseSize(driver, zoom, label) {
  await go(driver, '/settings?section=scale', `!!document.querySelector('[data-section="scale"] .vn-choice')`)
  await driver.waitFor(clickText('[data-section="scale"] .vn-choice', label))
  await driver.waitFor(
    `return getComputedStyle(document.documentElement).getPropertyValue('--ui-zoom').trim() === '${zoom}'`,
  )
}

// Where the frame and the finish button are on the window, in window pixels.
// This engine reports the boxes inside a zoomed element in its own zoomed
// units; the hit test at the button's middle proves the conversion.
const MEASURE = `
  const zoom = parseFloat(getComputedStyle(document.documentElement).getPropertyValue('--ui-zoom'))
  const px = (r) => ({ left: r.left * zoom, top: r.top * zoom, right: r.right * zoom, bottom: r.bottom * zoom })
  const root = px(document.querySelector('.app-root').getBoundingClientRect())
  const finish = document.querySelector('[data-test="finish"]')
  const f = px(finish.getBoundingClientRect())
  const hit = document.elementFromPoint((f.left + f.right) / 2, (f.top + f.bottom) / 2)
  return { window: [innerWidth, innerHeight], root, finish: f, hit: !!hit && finish.contains(hit) }`

async function openSampleReceiving(driver) {
  await go(driver, '/menu', `!!document.querySelector('[data-type="receiving"]')`)
  await driver.execute(`document.querySelector('[data-type="receiving"]').click()`)
  await driver.waitFor(`return document.querySelectorAll('[data-test="doc-card"]').length === 2`)
  const card = await driver.execute(
    `return [...document.querySelectorAll('[data-test="doc-card"]')].find((e) => e.innerText.includes('АО Рога и Копыта')).innerText`,
  )
  await driver.waitFor(clickText('[data-test="doc-card"]', 'АО Рога и Копыта'))
  await driver.waitFor(
    `return location.hash === '#/documents/demo-7' && !!document.querySelector('[data-test="finish"]') && !document.querySelector('[data-test="loading"]')`,
  )
  // The card promised what the document holds.
  const progress = await driver.execute(
    `return document.querySelector('[data-test="progress-line"]').innerText`,
  )
  const [, done, total] = /(\d+) из (\d+)/.exec(progress)
  assert.ok(card.includes(`${done}/${total}`), `card "${card}" against "${progress}"`)
}

describe('the demo at every interface size', () => {
  it('fills the window, keeps the finish button on screen and tells the truth about the demo', async () => {
    const home = privateHome()
    const nowhere = await absentServiceUrl()
    Object.assign(home.env, { VARNOKET_SERVICE_URL: nowhere, VARNOKET_WEB_HOST: nowhere })
    const driver = await Driver.start(home.env)
    try {
      await driver.newSession()
      await driver.waitFor(routeIs('/device-auth'))
      await driver.waitFor(`return !document.querySelector('[data-test="splash"]')`)
      // The consent boxes of the phone sign-in are the settings' boxes.
      await driver.waitFor(clickText('.device-auth__tabs button', 'Телефон'))
      await driver.waitFor(`return !!document.querySelector('[data-test="offer"]')`)
      const consent = await driver.execute(
        `return ['offer', 'privacy'].map((k) => { const e = document.querySelector('[data-test="' + k + '"]'); return [e.offsetWidth, e.offsetHeight] })`,
      )
      assert.deepEqual(consent, [
        [26, 26],
        [26, 26],
      ])
      await screenshot(driver, 'phone-sign-in')
      await driver.waitFor(clickText('.device-auth__tabs button', 'Пин-код'))
      await driver.waitFor(clickText('button', 'Демо-режим'))
      await driver.waitFor(routeIs('/menu'))

      for (const [width, height] of WINDOWS) {
        await setWindow(driver, width, height)
        for (const [zoom, label] of SIZES) {
          await chooseSize(driver, zoom, label)
          await openSampleReceiving(driver)
          const m = await driver.execute(MEASURE)
          const at = `${label} in ${width} × ${height}: ${JSON.stringify(m)}`
          assert.deepEqual(m.window, [width, height], at)
          for (const [edge, want] of [
            ['left', 0],
            ['top', 0],
            ['right', width],
            ['bottom', height],
          ])
            assert.ok(Math.abs(m.root[edge] - want) <= 1, `frame ${edge} ${at}`)
          assert.ok(m.finish.top >= 0 && m.finish.bottom <= height && m.finish.right <= width, `finish ${at}`)
          assert.ok(m.hit, `the finish button is what lies under its middle ${at}`)
          await screenshot(driver, `${Math.round(zoom * 100)}-${width}x${height}-workplace`)
          if (width !== WINDOWS[0][0]) continue
          // No camera on this machine: the folded toolbar offers none.
          await driver.waitFor(
            `document.querySelector('[data-test="collapse"]')?.click(); return !!document.querySelector('[data-test="expand"]')`,
          )
          assert.equal(await driver.execute(`return !!document.querySelector('[data-test="camera"]')`), false)
          await screenshot(driver, `${Math.round(zoom * 100)}-workplace-folded`)
          await driver.execute(`document.querySelector('[data-test="expand"]').click()`)
          await go(driver, '/documents', `document.querySelectorAll('[data-test="doc-card"]').length === 2`)
          await screenshot(driver, `${Math.round(zoom * 100)}-list`)
          for (const [route, name, ready] of WORKER_SCREENS) {
            await go(driver, route, ready)
            await screenshot(driver, `${Math.round(zoom * 100)}-${name}`)
          }
          // The print checks' answer comes into view; the registry's refresh says what the demo does instead.
          await go(
            driver,
            '/settings?section=print',
            `!!document.querySelector('[data-test="check-engine"]')`,
          )
          await driver.execute(`document.querySelector('[data-test="check-engine"]').click()`)
          await driver.waitFor(inView('[data-test="check-result"]'))
          await screenshot(driver, `${Math.round(zoom * 100)}-settings-print-check`)
          await driver.execute(`document.querySelector('[data-test="refresh"]').click()`)
          await driver.waitFor(
            `return (document.querySelector('[data-test="registry-error"]')?.innerText ?? '').startsWith('В демо-режиме')`,
          )
          await driver.execute(
            `document.querySelector('[data-test="registry-error"]').scrollIntoView(); return true`,
          )
          await screenshot(driver, `${Math.round(zoom * 100)}-settings-print-registry`)
        }
      }
      await setWindow(driver, ...WINDOWS[0])

      // The demo's Ozon label is not asked of a service that is not there.
      await go(driver, '/marketplaces/ozon', `!!document.querySelector('[data-test="ozon-refresh"]')`)
      await driver.waitFor(clickText('button', 'Собрано в Ozon'))
      await driver.waitFor(`return !!document.querySelector('[data-test="ozon-print"]')`)
      await driver.execute(`document.querySelector('[data-test="ozon-print"]').click()`)
      await driver.waitFor(bodyHas('В демо-режиме этикетки Ozon не запрашиваются'))
      assert.equal(await driver.execute(bodyHas('Сервер не ответил')), false)

      // Leaving the demo says so.
      await go(driver, '/menu', `!!document.querySelector('[data-type="receiving"]')`)
      await driver.waitFor(clickText('button', 'Выйти'))
      await driver.waitFor(`return !!document.querySelector('[data-test="exit-dialog"]')`)
      const exitText = await driver.execute(
        `return document.querySelector('[data-test="exit-dialog"]').innerText`,
      )
      assert.match(exitText, /Выйти из демо-режима\?/)
      assert.doesNotMatch(exitText, /сборщик/)
      await screenshot(driver, 'exit-dialog')
      await driver.waitFor(clickText('[data-test="exit-dialog"] button', 'Выйти'))
      await driver.waitFor(routeIs('/device-auth'))

      // The administrator's demo.
      await driver.execute(`localStorage.setItem('vn_demo_roles', JSON.stringify({ admin: true }))`)
      await driver.waitFor(clickText('button', 'Демо-режим'))
      await driver.waitFor(routeIs('/menu'))
      for (const [zoom, label] of SIZES) {
        await chooseSize(driver, zoom, label)
        for (const [route, name, path] of ADMIN_SCREENS) {
          await go(driver, route, `!!document.querySelector('.sub-page-title')`)
          await driver.waitFor(`return !document.body.innerText.includes('Загружаем')`)
          const shown = await driver.execute(`return document.querySelector('#app').innerText`)
          assert.doesNotMatch(shown, /Нет ответа/, `${route} at ${label}`)
          if (path)
            assert.equal(
              await driver.execute(`return document.querySelector('.sub-page-title__path').innerText`),
              path,
              route,
            )
          if (zoom === 1)
            assert.deepEqual(await driver.execute(SMALL_CONTROLS), [], `small controls on ${route}`)
          await screenshot(driver, `${Math.round(zoom * 100)}-${name}`)
        }
      }

      // The control settings draw their boxes and selects as the settings screen does.
      await go(
        driver,
        '/settings/control',
        `!!document.querySelector('.admin-screen input[type="checkbox"]')`,
      )
      const controls = await driver.execute(`return {
        switches: [...document.querySelectorAll('.admin-screen input.vn-switch')].map((e) => [e.offsetWidth, e.offsetHeight]),
        boxes: [...document.querySelectorAll('.admin-screen input[type="checkbox"]:not(.vn-switch)')].map((e) => [e.offsetWidth, e.offsetHeight]),
        selects: [...document.querySelectorAll('.admin-screen select')].map((e) => e.offsetHeight),
      }`)
      assert.ok(controls.switches.length > 0, JSON.stringify(controls))
      for (const size of controls.switches) assert.deepEqual(size, [56, 32])
      for (const size of controls.boxes) assert.deepEqual(size, [26, 26])
      for (const height of controls.selects) assert.equal(height, 56)

      // The same status names recur in each kind of document: each option names its kind.
      await go(driver, '/settings/scenarios', `!!document.querySelector('.admin-screen input.vn-switch')`)
      await driver.execute(`document.querySelector('.admin-screen input.vn-switch').click()`)
      await driver.waitFor(`return !!document.querySelector('.admin-screen select optgroup')`)
      const statuses = await driver.execute(`const s = document.querySelector('.admin-screen select')
        return { groups: s.querySelectorAll('optgroup').length, options: [...s.querySelectorAll('optgroup option')].map((o) => o.textContent.trim()) }`)
      assert.ok(statuses.groups > 1, JSON.stringify(statuses))
      assert.equal(new Set(statuses.options).size, statuses.options.length, JSON.stringify(statuses))
      await screenshot(driver, 'scenario-status')

      // The report file is not promised in the demo.
      await go(driver, '/settings/reports', bodyHas('Иванов Иван').slice(7))
      await driver.waitFor(clickText('button', 'Выгрузить'))
      await driver.waitFor(bodyHas('В демо-режиме файл отчета не выгружается'))

      // The lock stays inside the demo, and the menu says so, at every size.
      for (const [zoom, label] of SIZES) {
        await chooseSize(driver, zoom, label)
        await go(driver, '/settings?section=device', `!!document.querySelector('[data-test="lock"]')`)
        await driver.execute(`document.querySelector('[data-test="lock"]').click()`)
        await driver.waitFor(routeIs('/menu?locked=demo'))
        await driver.waitFor(bodyHas('В демо-режиме блокировки нет'))
        await screenshot(driver, `${Math.round(zoom * 100)}-demo-lock`)
      }

      // The dark theme: every text of the screens at 4.5:1 or more (3:1 when large), "➖" drawn light.
      await go(
        driver,
        '/settings?section=theme',
        `!!document.querySelector('[data-section="theme"] .vn-choice')`,
      )
      await driver.waitFor(clickText('[data-section="theme"] .vn-choice', 'Темная'))
      await driver.waitFor(`return document.documentElement.dataset.theme === 'dark'`)
      const DARK_SCREENS = [
        ['/menu', `!!document.querySelector('[data-type="receiving"]')`],
        ['/settings', `!!document.querySelector('[data-section="theme"]')`],
        ['/settings?section=print', `!!document.querySelector('[data-test="check-engine"]')`],
        ['/settings?section=assortment', `!!document.querySelector('[data-test="assortment-status"]')`],
        ['/marketplaces/ozon', `!!document.querySelector('[data-test="ozon-refresh"]')`],
        ...ADMIN_SCREENS.map(([route]) => [route, `!!document.querySelector('.sub-page-title')`]),
      ]
      for (const [zoom, label] of SIZES) {
        await chooseSize(driver, zoom, label)
        await openSampleReceiving(driver)
        assert.equal(
          await driver.execute(
            `return getComputedStyle(document.querySelector('[data-test="undo"] .vn-ink-emoji')).filter`,
          ),
          'invert(1)',
        )
        assert.deepEqual(await driver.execute(LOW_CONTRAST), [], `the workplace at ${label}`)
        await screenshot(driver, `${Math.round(zoom * 100)}-dark-workplace`)
        for (const [route, ready] of DARK_SCREENS) {
          await go(driver, route, ready)
          await driver.waitFor(`return !document.body.innerText.includes('Загружаем')`)
          assert.deepEqual(await driver.execute(LOW_CONTRAST), [], `${route} at ${label}`)
          if (zoom === 1 || route === '/menu')
            await screenshot(
              driver,
              `${Math.round(zoom * 100)}-dark-${route.replace(/\W+/g, '-').replace(/^-|-$/g, '')}`,
            )
        }
      }

      // The account's shops are those of the Ozon screen's postings.
      await go(driver, '/settings/account/marketplaces', bodyHas('Мой магазин').slice(7))
      await driver.execute(`for (const [field, value] of [['client-id', '321'], ['api-key', 'demo-key']]) {
        const input = document.querySelector('[data-test="ozon-shop-' + field + '"]')
        input.value = value
        input.dispatchEvent(new Event('input'))
      }
      document.querySelector('[data-test="ozon-shop-save"]').click()`)
      await driver.waitFor(bodyHas('Магазин сохранен, ключи проверены'))
      await driver.waitFor(bodyHas('••••21'))
      await screenshot(driver, 'ozon-shops')
    } finally {
      await driver.stop()
      await home.remove()
    }
  })
})
