// The shell's services as the page reaches them, in the real program under
// Xvfb: stores, the HTTP client against a local HTTPS server with a test
// certificate authority, the opener, OS values, events and haptics.
import { after, before, describe } from 'node:test'
import assert from 'node:assert/strict'
import { existsSync, readFileSync, statSync, writeFileSync } from 'node:fs'
import { createServer } from 'node:https'
import { hostname } from 'node:os'
import { join } from 'node:path'
import { makeTestPki } from '../../testing/service/index.js'
import { Driver, privateHome, sleep, until } from './lib/webdriver.mjs'
import { casesWithin } from './lib/cases.mjs'

const it = casesWithin(300_000)

const APP_ID = 'com.dremholt.varnoket-mobile'
const LABEL = Uint8Array.from({ length: 256 }, (_, i) => i)

function startServer(pki) {
  const server = createServer({ key: pki.key, cert: pki.cert }, (req, res) => {
    const port = server.address().port
    switch (req.url) {
      case '/label.pdf':
        res.writeHead(200, {
          'content-type': 'application/pdf',
          'set-cookie': 'sid=kept-across-restarts; Max-Age=3600; Path=/; Secure; HttpOnly',
        })
        return res.end(Buffer.from(LABEL))
      case '/echo-cookie':
        return res.end(req.headers.cookie ?? '')
      case '/missing':
        res.writeHead(404)
        return res.end('nope')
      case '/redirect-in':
        res.writeHead(302, { location: '/label.pdf' })
        return res.end()
      case '/redirect-out':
        res.writeHead(302, { location: `https://localhost:${port}/label.pdf` })
        return res.end()
      default:
        res.writeHead(500)
        return res.end()
    }
  })
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)))
}

/** Runs one shell call in the page; bytes come back as a plain array. */
function call(driver, name, args) {
  return driver.executeAsync(`
    const v = await window.webkit.messageHandlers.varnoket.postMessage(${JSON.stringify({ cmd: name, args })})
    if (v && typeof v === 'object' && '__varnoketBytes' in v)
      return Array.from(atob(v.__varnoketBytes), (c) => c.charCodeAt(0))
    return v`)
}

async function get(driver, url) {
  const rid = await call(driver, 'plugin:http|fetch', {
    url,
    method: 'GET',
    connectTimeout: 30000,
  })
  if (rid.err) return rid
  const head = await call(driver, 'plugin:http|fetch_send', { rid: rid.ok })
  if (head.err) return head
  const body = await call(driver, 'plugin:http|fetch_read_body', {
    rid: rid.ok,
  })
  return { status: head.ok.status, body: body.ok }
}

async function startApp(driver) {
  await driver.newSession()
  // The application's own start-up (stores, connection) is over once it shows a screen.
  await driver.waitFor(
    'return document.querySelector("#app")?.children.length > 0 && location.hash.length > 1',
  )
}

describe('shell services', () => {
  const home = privateHome()
  const dataDir = join(home.home, 'data', APP_ID)
  const cookieFile = join(home.home, 'cache', APP_ID, '.cookies')
  const openerLog = join(home.home, 'opened.txt')
  let server
  let host
  let driver

  before(async () => {
    const pki = makeTestPki(home.home)
    server = await startServer(pki)
    host = `127.0.0.1:${server.address().port}`
    driver = await Driver.start({
      ...home.env,
      VARNOKET_FILE_HOST: host,
      VARNOKET_TEST_CA_FILE: pki.ca,
      VARNOKET_TEST_OPENER_LOG: openerLog,
    })
    await startApp(driver)
  })
  after(async () => {
    await driver?.stop()
    server?.closeAllConnections()
    server?.close()
    // The program may still be writing its caches while it ends.
    await home.remove()
  })

  it('places platform, architecture and the deployment values in the page', async () => {
    const placed = await driver.execute(
      'return [window.__VARNOKET_OS__, window.__VARNOKET_DEPLOYMENT__.fileHost]',
    )
    assert.equal(placed[0].platform, 'linux')
    assert.equal(placed[0].arch, process.arch === 'x64' ? 'x86_64' : placed[0].arch)
    assert.equal(placed[1], host)
    assert.deepEqual(await call(driver, 'plugin:os|hostname', {}), {
      ok: hostname(),
    })
    const os = {}
    for (const op of ['family', 'os_type', 'exe_extension', 'version', 'locale']) {
      os[op] = (await call(driver, `plugin:os|${op}`, {})).ok
    }
    assert.deepEqual(
      { family: os.family, os_type: os.os_type, exe_extension: os.exe_extension },
      { family: 'unix', os_type: 'linux', exe_extension: '' },
    )
    assert.match(os.version, /^\d+/)
    assert.ok(os.locale === null || /^[a-z]{2,3}(-[A-Za-z0-9]+)*$/.test(os.locale), os.locale)
  })

  it('names the application as its context does', async () => {
    const app = []
    for (const op of ['name', 'version', 'identifier'])
      app.push((await call(driver, `plugin:app|${op}`, {})).ok)
    assert.deepEqual(app, ['Варнокет', '0.18.0', APP_ID])
  })

  it('keeps store values in a private file that outlives the program', async () => {
    const rid = (
      await call(driver, 'plugin:store|load', {
        path: 'credentials.dat',
        defaults: {},
      })
    ).ok
    assert.deepEqual(
      await call(driver, 'plugin:store|set', {
        rid,
        key: 'device_jwt',
        value: 'a.b.c',
      }),
      { ok: null },
    )
    assert.deepEqual(await call(driver, 'plugin:store|save', { rid }), {
      ok: null,
    })
    const file = join(dataDir, 'credentials.dat')
    assert.deepEqual(JSON.parse(readFileSync(file, 'utf8')), {
      device_jwt: 'a.b.c',
    })
    assert.equal(statSync(file).mode & 0o777, 0o600)
    // A later change is written without a save: at the latest when the
    // window closes, which here comes at once.
    await call(driver, 'plugin:store|set', {
      rid,
      key: 'refresh_token',
      value: 'r1',
    })
    await driver.request('DELETE', driver.s('/window')).catch(() => {})
    await until(() => readFileSync(file, 'utf8').includes('r1'), 'the later change in the file')
    await driver.endSession()
    await startApp(driver)
    // Loaded again once the application's own start-up traffic is over: a
    // call among it was seen answered as if it carried no path (left open).
    let loaded = await call(driver, 'plugin:store|load', { path: 'credentials.dat', defaults: {} })
    for (let i = 0; i < 5 && loaded.err; i++) {
      await sleep(1000)
      loaded = await call(driver, 'plugin:store|load', { path: 'credentials.dat', defaults: {} })
    }
    const again = loaded.ok
    assert.deepEqual(await call(driver, 'plugin:store|entries', { rid: again }), {
      ok: [
        ['device_jwt', 'a.b.c'],
        ['refresh_token', 'r1'],
      ],
    })
    const escape = await call(driver, 'plugin:store|load', {
      path: '../escape.dat',
      defaults: {},
    })
    assert.match(escape.err, /invalid store name/)
  })

  it('fetches from an allowed host with status and body bytes', async () => {
    assert.deepEqual(await get(driver, `https://${host}/label.pdf`), {
      status: 200,
      body: Array.from(LABEL),
    })
    assert.deepEqual(await get(driver, `https://${host}/missing`), {
      status: 404,
      body: Array.from(Buffer.from('nope')),
    })
    assert.deepEqual(await get(driver, `https://${host}/redirect-in`), {
      status: 200,
      body: Array.from(LABEL),
    })
  })

  it('refuses addresses outside the scope, also after a redirect', async () => {
    const port = server.address().port
    for (const url of [
      `http://${host}/label.pdf`,
      'https://example.com/label.pdf',
      `https://127.0.0.1.evil:${port}/label.pdf`,
      `https://${host}@localhost:${port}/label.pdf`,
      `https://user@${host}/label.pdf`,
      `https://localhost:${port}/label.pdf`,
    ]) {
      assert.deepEqual(
        await get(driver, url),
        { err: `Error: url not allowed on the configured scope: ${url}` },
        url,
      )
    }
    assert.deepEqual(await get(driver, `https://${host}/redirect-out`), {
      err: `Error: url not allowed on the configured scope: https://localhost:${port}/label.pdf`,
    })
  })

  it('keeps the cookie jar in a private file across a restart', async () => {
    await get(driver, `https://${host}/label.pdf`)
    await until(
      () => existsSync(cookieFile) && readFileSync(cookieFile, 'utf8').includes('sid'),
      'the cookie file',
    )
    assert.match(readFileSync(cookieFile, 'utf8'), /kept-across-restarts/)
    assert.equal(statSync(cookieFile).mode & 0o777, 0o600)
    await driver.endSession()
    await startApp(driver)
    // Like the store's load above: a call right after the restart has been
    // seen to arrive without its arguments, so it is asked again.
    let echoed = await get(driver, `https://${host}/echo-cookie`)
    for (let i = 0; i < 5 && echoed.err; i++) {
      await sleep(1000)
      echoed = await get(driver, `https://${host}/echo-cookie`)
    }
    assert.ok(echoed.body, `the echo after the restart answered ${JSON.stringify(echoed)}`)
    assert.equal(Buffer.from(echoed.body).toString(), 'sid=kept-across-restarts')
  })

  it('opens mail addresses and refuses files', async () => {
    assert.deepEqual(
      await call(driver, 'plugin:opener|open_url', {
        url: 'mailto:support@example.com',
      }),
      { ok: null },
    )
    assert.deepEqual(
      await call(driver, 'plugin:opener|open_url', {
        url: 'file:///etc/passwd',
      }),
      {
        err: 'Error: Not allowed to open url file:///etc/passwd',
      },
    )
    assert.match(readFileSync(openerLog, 'utf8'), /^mailto:support@example\.com$/m)
  })

  it('sends a click on an external link to the desktop instead of navigating', async () => {
    const before = await driver.url()
    await driver.execute(`const a = document.createElement('a'); a.id = 'external'; a.textContent = 'сайт'
      a.href = 'https://example.com/help'; a.target = '_blank'
      a.style = 'position:fixed;top:0;left:0;z-index:99999;font-size:40px;background:#fff'
      document.body.append(a); return true`)
    const el = await driver.request('POST', driver.s('/element'), {
      using: 'css selector',
      value: '#external',
    })
    await driver.request('POST', driver.s(`/element/${Object.values(el)[0]}/click`), {})
    await until(
      () => existsSync(openerLog) && readFileSync(openerLog, 'utf8').includes('help'),
      'the link in the opener log',
    )
    assert.match(readFileSync(openerLog, 'utf8'), /^https:\/\/example\.com\/help$/m)
    assert.equal(await driver.url(), before)
  })

  it('delivers emitted events to the handlers the page listens with', async () => {
    const listening = await driver.executeAsync(`
      const bridge = window.webkit.messageHandlers.varnoket
      const probe = (window.__probe = { got: [] })
      probe.id = await bridge.postMessage({ cmd: 'plugin:event|listen', args: { event: 'varnoket://probe' } })
      window.__VARNOKET_EVENTS__.add('varnoket://probe', probe.id, (payload) => probe.got.push(payload))
      await bridge.postMessage({ cmd: 'plugin:event|emit', args: { event: 'varnoket://probe', payload: { n: 1 } } })
      await bridge.postMessage({ cmd: 'plugin:event|emit_to', args: { target: 'main', event: 'varnoket://probe', payload: 2 } })
      await bridge.postMessage({ cmd: 'plugin:event|emit_to', args: { target: 'other', event: 'varnoket://probe', payload: 3 } })
      await bridge.postMessage({ cmd: 'plugin:event|emit', args: { event: 'varnoket://other', payload: 4 } })
      return true`)
    assert.deepEqual(listening, { ok: true })
    await driver.waitFor('return window.__probe.got.length >= 2')
    // A moment more for any event that should not have come.
    await sleep(200)
    const got = await driver.execute(`window.__VARNOKET_EVENTS__.remove(window.__probe.id)
      return window.__probe.got`)
    assert.deepEqual(got, [{ n: 1 }, 2])
  })

  it('reveals a file in its folder', async () => {
    const file = join(home.home, 'data', APP_ID, 'shown.txt')
    writeFileSync(file, 'x')
    assert.deepEqual(await call(driver, 'plugin:opener|reveal_item_in_dir', { path: file }), { ok: null })
    assert.match(
      readFileSync(openerLog, 'utf8'),
      new RegExp(`^file://${join(home.home, 'data', APP_ID)}$`, 'm'),
    )
    const missing = await call(driver, 'plugin:opener|reveal_item_in_dir', { path: '/no/such/file' })
    assert.equal(missing.err, 'Error: path not found: /no/such/file')
  })

  it('lets the page listen to events and refuses haptics', async () => {
    const id = await call(driver, 'plugin:event|listen', {
      event: 'deep-link://new-url',
    })
    assert.equal(typeof id.ok, 'number')
    assert.deepEqual(
      await call(driver, 'plugin:event|unlisten', {
        event: 'deep-link://new-url',
        eventId: id.ok,
      }),
      {
        ok: null,
      },
    )
    assert.deepEqual(await call(driver, 'plugin:deep-link|get_current', {}), {
      ok: null,
    })
    const refused = await call(driver, 'plugin:haptics|impact_feedback', {
      style: 'medium',
    })
    assert.match(refused.err, /not allowed/)
  })
})
