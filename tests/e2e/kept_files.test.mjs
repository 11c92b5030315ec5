// Damaged store files of the real program: each is set aside with the date,
// its store starts afresh, later changes are kept, and the worker is told.
import { after, before, describe } from 'node:test'
import assert from 'node:assert/strict'
import { mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs'
import { join } from 'node:path'
import { startService } from '../../testing/service/index.js'
import { Driver, privateHome, sleep, until } from './lib/webdriver.mjs'
import { casesWithin } from './lib/cases.mjs'

const it = casesWithin(600_000)

const IDENTIFIER = 'com.dremholt.varnoket-mobile'
const routeIs = (path) =>
  `return location.hash === '#${path}' && document.querySelector('#app').children.length > 0`
const DAMAGE = {
  'cut JSON': Buffer.from('{"work": {"autoComplete": tr'),
  'random bytes': Buffer.from([0x93, 0x00, 0xff, 0x10, 0x67, 0x7f, 0xc3, 0x28, 0x0a, 0xe2]),
}

const dataDir = (home) => join(home.env.XDG_DATA_HOME, IDENTIFIER)
const readStore = (home, name) => JSON.parse(readFileSync(join(dataDir(home), name), 'utf8'))
const setAside = (home, name) => readdirSync(dataDir(home)).filter((f) => f.startsWith(`${name}.unreadable-`))

function call(driver, cmd, args) {
  return driver.executeAsync(
    `return await window.webkit.messageHandlers.varnoket.postMessage(${JSON.stringify({ cmd, args })})`,
  )
}

describe('damaged store files', () => {
  let service

  before(async () => {
    service = await startService({ port: 0 })
  })
  after(async () => {
    await service?.close()
  })

  async function withProgram(files, body) {
    const home = privateHome()
    Object.assign(home.env, { VARNOKET_SERVICE_URL: service.url, VARNOKET_WEB_HOST: service.url })
    mkdirSync(dataDir(home), { recursive: true })
    for (const [name, bytes] of Object.entries(files)) writeFileSync(join(dataDir(home), name), bytes)
    const driver = await Driver.start(home.env)
    try {
      await driver.newSession()
      await body(driver, home)
    } finally {
      await driver.stop()
      await home.remove()
    }
  }

  for (const [damage, bytes] of Object.entries(DAMAGE)) {
    it(`settings (${damage}): told once, set aside, and a later change is kept`, async () => {
      const token = service.issueToken({ sub: `settings-${damage}` })
      await withProgram(
        { 'credentials.dat': JSON.stringify({ device_jwt: token }), '.settings.dat': bytes },
        async (driver, home) => {
          await driver.waitFor(routeIs('/menu'))
          const told = await driver.waitFor(
            'return document.querySelector("[data-test=settings-reset]")?.innerText',
          )
          assert.match(told, /настройки сброшены к исходным/)
          const [copy] = setAside(home, '.settings.dat')
          assert.ok(copy, 'the damaged file is kept under another name')
          assert.ok(told.includes(copy), `${told} names ${copy}`)
          assert.deepEqual(readFileSync(join(dataDir(home), copy)), bytes)
          // A change goes through the file's store as the settings store's
          // does (under a key of its own: the page writes "work" itself).
          // Loaded again once the page's own start-up traffic is over, as the
          // shell services test does: a call among it was seen answered
          // as if it carried no path.
          let loaded = await call(driver, 'plugin:store|load', { path: '.settings.dat', defaults: {} })
          for (let i = 0; i < 5 && loaded.err; i++) {
            await sleep(1000)
            loaded = await call(driver, 'plugin:store|load', { path: '.settings.dat', defaults: {} })
          }
          const rid = loaded.ok
          assert.equal(typeof rid, 'number', JSON.stringify(loaded))
          await call(driver, 'plugin:store|set', { rid, key: 'probe', value: { autoComplete: true } })
          assert.deepEqual(await call(driver, 'plugin:store|save', { rid }), { ok: null })
          assert.deepEqual(readStore(home, '.settings.dat').probe, { autoComplete: true })
          await driver.execute('document.querySelector("[data-test=settings-reset-close]").click()')
          await driver.waitFor('return !document.querySelector("[data-test=settings-reset]")')
          // Once: the next start reads the new file and says nothing.
          await driver.endSession()
          await driver.newSession()
          await driver.waitFor(routeIs('/menu'))
          assert.equal(
            await driver.execute('return !!document.querySelector("[data-test=settings-reset]")'),
            false,
          )
          assert.equal(setAside(home, '.settings.dat').length, 1)
        },
      )
    })
  }

  it('device id: a damaged file gets a new id of its own, written to the file', async () => {
    const ids = []
    for (const bytes of Object.values(DAMAGE)) {
      await withProgram({ '.device.dat': bytes }, async (driver, home) => {
        await driver.waitFor(routeIs('/device-auth'))
        const id = await until(() => {
          try {
            return readStore(home, '.device.dat').vn_device_id
          } catch {
            return null
          }
        }, 'a device id in .device.dat')
        assert.match(id, /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/)
        assert.deepEqual(readFileSync(join(dataDir(home), setAside(home, '.device.dat')[0])), bytes)
        ids.push(id)
      })
    }
    assert.notEqual(ids[0], ids[1])
  })

  it('credentials: the activation screen says the saved sign-in could not be read', async () => {
    await withProgram({ 'credentials.dat': DAMAGE['cut JSON'] }, async (driver, home) => {
      await driver.waitFor(routeIs('/device-auth'))
      const told = await driver.waitFor(
        'return document.querySelector("[data-test=saved-sign-in-unreadable]")?.innerText',
      )
      assert.match(told, /Сохраненный вход не удалось прочитать/)
      assert.equal(setAside(home, 'credentials.dat').length, 1)
    })
  })

  it('every kept file nested 100,000 levels deep: the program starts, sets each aside and says so', async () => {
    const nested = Buffer.from(`{"work":${'['.repeat(100000)}${']'.repeat(100000)}}`)
    const files = ['.settings.dat', '.device.dat', 'credentials.dat']
    await withProgram(Object.fromEntries(files.map((name) => [name, nested])), async (driver, home) => {
      await driver.waitFor(routeIs('/device-auth'))
      await driver.waitFor('return document.querySelector("[data-test=saved-sign-in-unreadable]")')
      await driver.waitFor('return document.querySelector("[data-test=settings-reset]")')
      await until(() => {
        try {
          return readStore(home, '.device.dat').vn_device_id
        } catch {
          return null
        }
      }, 'a new device id in .device.dat')
      for (const name of files) {
        assert.deepEqual(readFileSync(join(dataDir(home), setAside(home, name)[0])), nested, name)
      }
    })
  })
})
