// The program in demo mode, reached through the sign-in screen as a worker
// does, with a service address that answers nothing; and the page helpers
// the demo's program tests share.
import { createServer } from 'node:net'
import { prepareData } from './standInProgram.mjs'
import { Driver, privateHome } from './webdriver.mjs'

export const routeIs = (path) =>
  `return location.hash === '#${path}' && document.querySelector('#app').children.length > 0`

export const clickText = (selector, text) =>
  `const el = [...document.querySelectorAll(${JSON.stringify(selector)})].find((e) => e.innerText.includes(${JSON.stringify(text)})); if (el) el.click(); return !!el`

/** An address on loopback where nothing listens. */
export async function absentServiceUrl() {
  const server = createServer()
  await new Promise((r) => server.listen(0, '127.0.0.1', r))
  const { port } = server.address()
  await new Promise((r) => server.close(r))
  return `http://127.0.0.1:${port}`
}

export async function go(driver, route, ready = 'true') {
  await driver.execute(`location.hash = '#${route}'`)
  await driver.waitFor(`${routeIs(route)} && (${ready})`)
}

/**
 * Runs the body against the program in the demo; `admin` makes the demo's
 * worker an administrator, `env` is added to the program's environment,
 * `settings` is the program's settings file.
 */
export async function inDemo(body, { admin = false, env = {}, settings } = {}) {
  const home = privateHome()
  prepareData(home, settings)
  const nowhere = await absentServiceUrl()
  Object.assign(home.env, { VARNOKET_SERVICE_URL: nowhere, VARNOKET_WEB_HOST: nowhere, ...env })
  const driver = await Driver.start(home.env)
  try {
    await driver.newSession()
    await driver.waitFor(routeIs('/device-auth'))
    await driver.waitFor(`return !document.querySelector('[data-test="splash"]')`)
    if (admin) await driver.execute(`localStorage.setItem('vn_demo_roles', JSON.stringify({ admin: true }))`)
    await driver.waitFor(clickText('button', 'Демо-режим'))
    await driver.waitFor(routeIs('/menu'))
    await body(driver)
  } finally {
    await driver.stop()
    await home.remove()
  }
}

/** Opens the demo's sample receiving, whose goods have no document of their own. */
export async function openSampleReceiving(driver) {
  await go(driver, '/menu', `!!document.querySelector('[data-type="receiving"]')`)
  await driver.execute(`document.querySelector('[data-type="receiving"]').click()`)
  await driver.waitFor(clickText('[data-test="doc-card"]', 'АО Рога и Копыта'))
  await driver.waitFor(
    `return location.hash === '#/documents/demo-7' && !!document.querySelector('[data-test="finish"]') && !document.querySelector('[data-test="loading"]')`,
  )
}
