// The camera in the real program: a machine without a camera is told so in
// the worker's words, not with the engine's English.
import { describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { createServer } from 'node:net'
import { Driver, privateHome } from './lib/webdriver.mjs'

const routeIs = (path) =>
  `return location.hash === '#${path}' && document.querySelector('#app').children.length > 0`
const clickText = (selector, text) =>
  `const el = [...document.querySelectorAll(${JSON.stringify(selector)})].find((e) => e.innerText.includes(${JSON.stringify(text)})); if (el) el.click(); return !!el`

async function absentServiceUrl() {
  const server = createServer()
  await new Promise((r) => server.listen(0, '127.0.0.1', r))
  const { port } = server.address()
  await new Promise((r) => server.close(r))
  return `http://127.0.0.1:${port}`
}

async function withProgram(extraEnv, body) {
  const home = privateHome()
  const nowhere = await absentServiceUrl()
  Object.assign(home.env, { VARNOKET_SERVICE_URL: nowhere, VARNOKET_WEB_HOST: nowhere, ...extraEnv })
  const driver = await Driver.start(home.env)
  try {
    await driver.newSession()
    await driver.waitFor(routeIs('/device-auth'), 30000)
    await body(driver)
  } finally {
    await driver.stop()
    await home.remove()
  }
}

describe('the camera in the program', { timeout: 240000 }, () => {
  it('says in Russian that this machine has no camera when "📷" is pressed', async () => {
    await withProgram({}, async (driver) => {
      await driver.waitFor(clickText('button', 'Демо-режим'))
      await driver.waitFor(routeIs('/menu'), 15000)
      await driver.execute(`document.querySelector('[data-type="receiving"]').click()`)
      await driver.waitFor(clickText('[data-test="doc-card"]', 'АО Рога и Копыта'))
      await driver.waitFor(`return !!document.querySelector('[data-test="progress-line"]')`, 30000)
      await driver.waitFor(
        `const b = document.querySelector('[data-test="collapse"]') ?? document.querySelector('[data-test="camera"]'); b?.click(); return !!document.querySelector('[data-test="camera"]')`,
      )
      await driver.execute(`document.querySelector('[data-test="camera"]').click()`)
      const shown = await driver.waitFor(
        `const t = document.querySelector('[data-test="camera-overlay"]')?.innerText ?? ''; return t.includes('Камера на этом устройстве не найдена.') && t`,
        40000,
      )
      assert.doesNotMatch(shown, /Invalid constraint/)
    })
  })
})
