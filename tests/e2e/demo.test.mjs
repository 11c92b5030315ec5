// The demo in the real program, as a newcomer takes it on a machine with no
// service to reach: the activation screen, the demo button, a sample
// document scanned through the window with a keyboard-wedge scanner in the
// default scanner mode, and finished. Screenshots of the list, the workplace and the other screens
// are kept as artefacts.
import { describe } from 'node:test'
import { mkdirSync, writeFileSync } from 'node:fs'
import { join } from 'node:path'
import { Driver, privateHome } from './lib/webdriver.mjs'
import { routeIs, clickText, absentServiceUrl } from './lib/demoProgram.mjs'
import { focusWindow, scanUntil } from './lib/wedge.mjs'
import { casesWithin } from './lib/cases.mjs'

const it = casesWithin(300_000)

const ARTIFACTS = process.env.VARNOKET_ARTIFACTS ?? new URL('../../build/artifacts', import.meta.url).pathname

// The sample positions a demo document opens with: barcode, name, how many
// are counted already, how many are wanted.
const SAMPLE = [
  ['4601234567890', 'ETR-01 Разъём с плоскими контактами', 0, 3],
  ['4601234567891', 'BTK-220 Кабель HDMI 2м', 3, 5],
  ['4601234567892', 'VLT-08 Блок питания 12V', 2, 2],
  ['4601234567893', 'USB-hub 7-port активный', 0, 4],
  ['4601234567894', 'USB накопитель 256 Gb', 1, 1],
  ['4601234567895', 'Мышь беспроводная Logitech M185', 0, 6],
  ['4601234567896', 'Клавиатура механическая Cherry MX', 1, 2],
]

// Further screens of the walk, each a route and a file name for its picture.
const SCREENS = [['/send-queue', 'demo-send-queue.png']]

async function screenshot(driver, name) {
  // Let screen transitions finish and the window repaint first.
  await new Promise((r) => setTimeout(r, 2000))
  mkdirSync(ARTIFACTS, { recursive: true })
  writeFileSync(join(ARTIFACTS, name), Buffer.from(await driver.screenshot(), 'base64'))
}

describe('the demo in the program', () => {
  it('takes a newcomer from the activation screen through a scanned and finished sample document', async () => {
    const home = privateHome()
    const nowhere = await absentServiceUrl()
    Object.assign(home.env, {
      VARNOKET_SERVICE_URL: nowhere,
      VARNOKET_WEB_HOST: nowhere,
    })
    const driver = await Driver.start(home.env)
    try {
      await driver.newSession()
      await driver.waitFor(routeIs('/device-auth'))
      await driver.waitFor(clickText('button', 'Демо-режим'))
      await driver.waitFor(routeIs('/menu'))
      await driver.waitFor(`return document.body.innerText.includes('👁 Демо-режим — данные ненастоящие')`)
      await driver.execute(`document.querySelector('[data-type="receiving"]').click()`)
      await driver.waitFor(routeIs('/documents'))
      await driver.waitFor(`return document.querySelectorAll('[data-test="doc-card"]').length === 2`)
      await screenshot(driver, 'demo-list.png')
      await driver.waitFor(clickText('[data-test="doc-card"]', 'АО Рога и Копыта'))
      await driver.waitFor(routeIs('/documents/demo-7'))
      await driver.waitFor(
        `return !!document.querySelector('[data-test="progress-line"]') && !document.querySelector('[data-test="loading"]')`,
      )
      focusWindow(driver)
      await driver.waitFor(
        `return document.querySelector('[data-test="progress-line"]').innerText === 'Собрано 2 из 7 позиций'`,
      )
      for (const [code, name, counted, times] of SAMPLE)
        for (let i = counted + 1; i <= times; i++) await scanUntil(driver, code, `✅ ${name} (${i}/${times})`)
      await screenshot(driver, 'demo-workplace.png')
      await driver.execute(`document.querySelector('[data-test="finish"]').click()`)
      await driver.waitFor(
        `return !!document.querySelector('[data-test="confirm-finish"] [data-test="finish-confirm"]')`,
      )
      await driver.execute(
        `document.querySelector('[data-test="confirm-finish"] [data-test="finish-confirm"]').click()`,
      )
      await driver.waitFor(routeIs('/documents'))
      for (const [route, picture] of SCREENS) {
        await driver.execute(`location.hash = '#${route}'`)
        await driver.waitFor(routeIs(route))
        await screenshot(driver, picture)
      }

      // An administrator's demo: the reports on sample work.
      await driver.execute(`location.hash = '#/menu'`)
      await driver.waitFor(routeIs('/menu'))
      await driver.waitFor(clickText('button', 'Выйти'))
      await driver.waitFor(clickText('[data-test="exit-dialog"] button', 'Выйти'))
      await driver.waitFor(routeIs('/device-auth'))
      await driver.execute(`localStorage.setItem('vn_demo_roles', JSON.stringify({ admin: true }))`)
      await driver.waitFor(clickText('button', 'Демо-режим'))
      await driver.waitFor(routeIs('/menu'))
      await driver.execute(`location.hash = '#/settings/reports'`)
      await driver.waitFor(`return document.body.innerText.includes('Иванов Иван')`)
      await screenshot(driver, 'demo-reports.png')
    } finally {
      await driver.stop()
      await home.remove()
    }
  })
})
