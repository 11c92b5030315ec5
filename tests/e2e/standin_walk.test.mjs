// The README's first walk: the stand-in service started by hand as its
// README says, the program pointed at it, a computer activated with the
// stand-in's PIN, and the documents it lists by itself in the list.
import { after, before, describe } from 'node:test'
import assert from 'node:assert/strict'
import { spawn } from 'node:child_process'
import { once } from 'node:events'
import { Driver, privateHome } from './lib/webdriver.mjs'
import { casesWithin } from './lib/cases.mjs'

const it = casesWithin(300_000)

const MAIN = new URL('../../testing/service/main.js', import.meta.url).pathname

const routeIs = (path) =>
  `return location.hash === '#${path}' && document.querySelector('#app').children.length > 0`

const click = (selector, text) => `
  const el = [...document.querySelectorAll(${JSON.stringify(selector)})]
    .find((e) => e.textContent.includes(${JSON.stringify(text ?? '')}) && !e.disabled)
  if (!el) return false
  el.click()
  return true`

describe('a newcomer against a stand-in started by hand', () => {
  let standIn
  let url

  before(async () => {
    standIn = spawn(process.execPath, [MAIN, '0'], { stdio: ['ignore', 'pipe', 'inherit'] })
    const [line] = await once(standIn.stdout, 'data')
    url = `http://127.0.0.1:${String(line).trim()}`
  })
  after(() => standIn?.kill())

  it('activates with its PIN and lists its orders', async () => {
    const home = privateHome()
    Object.assign(home.env, { VARNOKET_SERVICE_URL: url, VARNOKET_WEB_HOST: url })
    const driver = await Driver.start(home.env)
    try {
      await driver.newSession()
      await driver.waitFor(routeIs('/device-auth'))
      // The button is on once the PIN is whole and the service is reached.
      await driver.waitFor(`
        const input = document.querySelector('[data-test="pin-input"]')
        if (!input) return false
        input.value = '12345678'
        input.dispatchEvent(new Event('input', { bubbles: true }))
        return true`)
      await driver.waitFor(click('button', 'Войти по пин-коду'))
      await driver.waitFor(routeIs('/create-pin'))
      for (let round = 0; round < 2; round++) {
        for (const d of '246810') await driver.waitFor(click(`.pin-pad__key[data-key="${d}"]`))
        if (round === 0) await driver.waitFor('return document.body.innerText.includes("Повторите PIN-код")')
      }
      await driver.waitFor(routeIs('/menu'))
      await driver.waitFor(click('.menu__card', 'Заказ покупателя'))
      const shown = await driver.waitFor(
        `const t = document.body.innerText
         return ['00001', '00002', '00003'].every((n) => t.includes(n)) && t`,
      )
      assert.match(shown, /Ромашка/)
    } finally {
      await driver.stop()
      await home.remove()
    }
  })
})
