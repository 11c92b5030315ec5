// A fresh activation in the real program: the activation PIN is spent once
// the service answers, so the saved account made from it must survive a
// kill -9 the moment the menu appears.
import { after, before, describe } from 'node:test'
import assert from 'node:assert/strict'
import { rmSync } from 'node:fs'
import { join } from 'node:path'
import { startService } from '../../testing/service/index.js'
import { Driver, privateHome, sleep } from './lib/webdriver.mjs'
import { killProgram } from './lib/processes.mjs'
import { casesWithin } from './lib/cases.mjs'

const it = casesWithin(300_000)

const IDENTIFIER = 'com.dremholt.varnoket-mobile'
const routeIs = (path) => `return location.hash === '#${path}'`
const pressKeys = (digits) =>
  `for (const d of ${JSON.stringify(digits)}) document.querySelector('.pin-pad__key[data-key="' + d + '"]').click()`

describe('a fresh activation', () => {
  let service

  before(async () => {
    service = await startService({ port: 0 })
  })
  after(async () => {
    await service?.close()
  })

  it('keeps the saved account when the program is killed as the menu appears', async () => {
    const home = privateHome()
    Object.assign(home.env, { VARNOKET_SERVICE_URL: service.url, VARNOKET_WEB_HOST: service.url })
    let driver = await Driver.start(home.env)
    try {
      await driver.newSession()
      await driver.waitFor(routeIs('/device-auth'))
      await driver.waitFor(
        `return !!document.querySelector('[data-test="pin-input"]') && !document.querySelector('[data-test="waiting-connection"]')`,
      )
      await driver.execute(`const field = document.querySelector('[data-test="pin-input"]')
        field.value = '12345678'
        field.dispatchEvent(new Event('input', { bubbles: true }))
        field.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }))`)
      await driver.waitFor(routeIs('/create-pin'))
      await driver.waitFor(
        `return document.querySelector('[data-test="pin-step"]')?.innerText === 'Введите PIN-код'`,
      )
      await driver.execute(pressKeys('246810'))
      await driver.waitFor(
        `return document.querySelector('[data-test="pin-step"]')?.innerText === 'Повторите PIN-код'`,
      )
      await driver.execute(pressKeys('246810'))
      await driver.waitFor(routeIs('/menu'))
      killProgram(driver)
      driver.proc.kill()
      // The kill takes the engine's last delayed batch of localStorage; here all of it.
      rmSync(join(home.env.XDG_DATA_HOME, IDENTIFIER, 'localstorage'), { recursive: true, force: true })
      await sleep(500)
      driver = await Driver.start(home.env)
      await driver.newSession()
      await driver.waitFor(routeIs('/quick-login'))
      await driver.execute(pressKeys('246810'))
      await driver.waitFor(routeIs('/menu'))
    } finally {
      await driver.stop()
      if (driver.programRunning()) killProgram(driver)
      await home.remove()
    }
  })
})
