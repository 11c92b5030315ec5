// The web application inside the real program, against the stand-in
// service: first screens, and what it keeps in its store files.
import { after, before, describe } from 'node:test'
import assert from 'node:assert/strict'
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs'
import { join } from 'node:path'
import { startService } from '../../testing/service/index.js'
import { Driver, HANG_MS, privateHome } from './lib/webdriver.mjs'
import { signIn } from './lib/standInProgram.mjs'
import { casesWithin } from './lib/cases.mjs'

const it = casesWithin(300_000)

const IDENTIFIER = 'com.dremholt.varnoket-mobile'
const ARTIFACTS = process.env.VARNOKET_ARTIFACTS ?? new URL('../../build/artifacts', import.meta.url).pathname

const routeIs = (path) =>
  `return location.hash === '#${path}' && document.querySelector('#app').children.length > 0`

function dataDir(home) {
  return join(home.env.XDG_DATA_HOME, IDENTIFIER)
}

function readStore(home, name) {
  return JSON.parse(readFileSync(join(dataDir(home), name), 'utf8'))
}

async function screenshot(driver, name) {
  // Let screen transitions finish and the window repaint first.
  await new Promise((r) => setTimeout(r, 3000))
  mkdirSync(ARTIFACTS, { recursive: true })
  writeFileSync(join(ARTIFACTS, name), Buffer.from(await driver.screenshot(), 'base64'))
}

describe('the web application in the program', () => {
  let service

  before(async () => {
    service = await startService({ port: 0 })
  })
  after(async () => {
    await service?.close()
  })

  function homeForService() {
    const home = privateHome()
    Object.assign(home.env, { VARNOKET_SERVICE_URL: service.url, VARNOKET_WEB_HOST: service.url })
    return home
  }

  it('reaches device activation with an anonymous token and keeps its device id across a restart', async () => {
    const home = homeForService()
    const driver = await Driver.start(home.env)
    try {
      await driver.newSession()
      await driver.waitFor(routeIs('/device-auth'))
      await until(() => service.handshakes().some((h) => h.kind === 'anon' && !h.refused))
      await screenshot(driver, 'device-auth.png')
      const first = await waitForDeviceId(home)

      await driver.endSession()
      await driver.newSession()
      await driver.waitFor(routeIs('/device-auth'))
      assert.equal(await waitForDeviceId(home), first)
    } finally {
      await driver.stop()
      await home.remove()
    }
  })

  it('opens the menu for an activated computer and leaves its settings file intact', async () => {
    const home = homeForService()
    const work = { listAutoLoad: 50, saveDraft: true }
    signIn(home, service, { sub: 'xvfb-device', settings: { work } })
    const driver = await Driver.start(home.env)
    try {
      await driver.newSession()
      await driver.waitFor(routeIs('/menu'))
      await driver.waitFor('return document.body.innerText.includes("Выберите тип документа")')
      await screenshot(driver, 'menu.png')
      const settings = readStore(home, '.settings.dat')
      assert.equal(settings.work.listAutoLoad, 50)
      assert.equal(settings.work.saveDraft, true)
    } finally {
      await driver.stop()
      await home.remove()
    }
  })
})

async function until(check, ms = HANG_MS) {
  const end = Date.now() + ms
  while (!check()) {
    if (Date.now() > end) throw new Error(`timed out: ${check}`)
    await new Promise((r) => setTimeout(r, 50))
  }
}

async function waitForDeviceId(home) {
  for (let i = 0; i < 100; i++) {
    try {
      const id = readStore(home, '.device.dat').vn_device_id
      if (typeof id === 'string' && id.length > 0) return id
    } catch {
      // not written yet
    }
    await new Promise((r) => setTimeout(r, 100))
  }
  throw new Error('no device id was written')
}
