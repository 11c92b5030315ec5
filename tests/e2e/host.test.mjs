// The real program under Xvfb, driven through WebKitWebDriver.
import { after, before, describe } from 'node:test'
import assert from 'node:assert/strict'
import { execFileSync } from 'node:child_process'
import { copyFileSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs'
import { join } from 'node:path'
import { Driver, invokeScript, privateHome } from './lib/webdriver.mjs'
import { casesWithin } from './lib/cases.mjs'

const it = casesWithin(300_000)

const STANDINS = new URL('../../testing/cryptopro/', import.meta.url).pathname

describe('the program in its window', () => {
  const home = privateHome()
  const downloads = join(home.home, 'Загрузки')
  const cryptopro = join(home.home, 'cprocsp')
  let driver

  before(async () => {
    mkdirSync(join(home.home, 'config'), { recursive: true })
    mkdirSync(downloads)
    writeFileSync(join(home.home, 'config', 'user-dirs.dirs'), 'XDG_DOWNLOAD_DIR="$HOME/Загрузки"\n')
    // The stand-in certificate store and its listing tool.
    mkdirSync(cryptopro)
    execFileSync(join(STANDINS, 'make-pki'), [join(home.home, 'pki')])
    copyFileSync(join(STANDINS, 'certmgr'), join(cryptopro, 'certmgr'))
    driver = await Driver.start({ ...home.env, VN_CP_HOME: STANDINS, VN_CP_PKI: join(home.home, 'pki') })
    await driver.newSession()
    await driver.waitFor(
      'return document.readyState === "complete" && document.querySelector("#app").children.length > 0',
    )
  })
  after(async () => {
    await driver?.stop()
    await home.remove()
  })

  it('loads the embedded page from the application scheme', async () => {
    assert.match(await driver.url(), /^app:\/\/localhost\/index\.html#\//)
    assert.equal(await driver.title(), 'Varnoket Mobile')
    assert.equal(await driver.execute('return document.querySelector("#app").dataset.appTarget'), 'desktop')
    // A missing path falls back to index.html; assets come with their types.
    const r = await driver.executeAsync(`
      const page = await fetch('/settings'); const icon = await fetch('/assets/favicon.png')
      return [page.status, (await page.text()).includes('<div id="app"'), icon.headers.get('content-type')]`)
    assert.deepEqual(r, { ok: [200, true, 'image/png'] })
  })

  it('answers native commands through the bridge', async () => {
    assert.deepEqual(await driver.executeAsync(invokeScript('running_translated', {})), { ok: false })
    assert.deepEqual(await driver.executeAsync(invokeScript('get_printer', {})), {
      err: 'Error: Command get_printer not found',
    })
    assert.deepEqual(await driver.executeAsync(invokeScript('get_page_size', {})), {
      err:
        'Error: invalid args `printerName` for command `get_page_size`: ' +
        'command get_page_size missing required key printerName',
    })
    assert.deepEqual(
      await driver.executeAsync(invokeScript('save_download', { name: 'a.pdf', data: [1, 256] })),
      {
        err: 'Error: invalid args `data` for command `save_download`: invalid value: integer `256`, expected u8',
      },
    )
  })

  it('hands records over with their keys in order', async () => {
    // Keys are read in the page: WebDriver's own answer does not keep their order.
    const keysOf = (name, args, pick) =>
      driver.executeAsync(`const v = await window.webkit.messageHandlers.varnoket
        .postMessage(${JSON.stringify({ cmd: name, args })}); return ${pick}`)
    const status = await keysOf('set_crypto_dir', { path: cryptopro }, 'Object.keys(v)')
    assert.deepEqual(status.ok, [
      'available',
      'certmgrPath',
      'cryptcpPath',
      'version',
      'searched',
      'csptestPath',
    ])
    const listed = await keysOf('list_certificates', {}, 'v.map(Object.keys)')
    assert.equal(listed.ok.length, 5)
    for (const keys of listed.ok) {
      assert.deepEqual(keys, [
        'thumbprint',
        'subject',
        'issuer',
        'inn',
        'innLe',
        'innPersonal',
        'validFrom',
        'validTo',
        'hasPrivateKey',
      ])
    }
  })

  it('carries byte arrays intact and names the key of a malformed value', async () => {
    const data = Array.from({ length: 70000 }, (_, i) => (i * 7) & 255)
    const saved = await driver.executeAsync(invokeScript('save_download', { name: 'метка.pdf', data }))
    assert.equal(saved.ok, join(downloads, 'метка.pdf'))
    assert.deepEqual([...readFileSync(saved.ok)], data)
    // A lone surrogate is no Unicode text.
    const refused = await driver.executeAsync(`return await window.webkit.messageHandlers.varnoket
      .postMessage({ cmd: 'save_download', args: { name: 'a\\ud800.pdf', data: [1] } }).catch(String)`)
    assert.match(refused.ok, /^Error: invalid args `name` for command `save_download`: /)
    // A failure text holding a NUL arrives whole.
    const nul = await driver.executeAsync(
      invokeScript('sign_document', { documentBase64: 'AA', documentType: 'a\0b', thumbprint: '' }),
    )
    assert.equal(nul.err, 'Error: Отклонено: документ типа «a\0b» приложение не подписывает')
  })

  it('gives a frame of another origin inside the page no way to the host', async () => {
    const r = await driver.executeAsync(`
      const frame = document.createElement('iframe')
      frame.setAttribute('sandbox', 'allow-scripts')
      frame.srcdoc = '<script>(async () => { let r; try { r = String(await window.webkit.messageHandlers.varnoket' +
        '.postMessage({ cmd: "running_translated", args: {} })) } catch (e) { r = "refused" } parent.postMessage(r, "*") })()</scr' + 'ipt>'
      const answer = new Promise((resolve) => window.addEventListener('message', (e) => resolve(e.data), { once: true }))
      document.body.append(frame)
      const result = await answer
      frame.remove()
      return result`)
    assert.deepEqual(r, { ok: 'refused' })
  })

  it('refuses shell services that the permission lists do not name', async () => {
    const r = await driver.executeAsync(invokeScript('plugin:haptics|vibrate', { duration: 10 }))
    assert.match(r.err, /not allowed/)
  })

  it('never lets the main frame leave the application', async () => {
    const before = await driver.url()
    await driver.execute('location.href = "https://example.invalid/"; return true')
    await new Promise((r) => setTimeout(r, 500))
    assert.equal(await driver.url(), before)
  })
})

// Opens the probe database and runs one request on its object store.
const idb = (body) => `
  const db = await new Promise((resolve, reject) => {
    const open = indexedDB.open('vn_probe_db', 1)
    open.onupgradeneeded = () => open.result.createObjectStore('items')
    open.onsuccess = () => resolve(open.result)
    open.onerror = () => reject(open.error)
  })
  const store = db.transaction('items', 'readwrite').objectStore('items')
  const result = await new Promise((resolve, reject) => {
    const req = ${body}
    req.onsuccess = () => resolve(req.result)
    req.onerror = () => reject(req.error)
  })
  db.close()
  return result`

describe('web storage', () => {
  it('keeps localStorage and IndexedDB across a restart', { timeout: 120000 }, async () => {
    const home = privateHome()
    const driver = await Driver.start(home.env)
    try {
      await driver.newSession()
      await driver.waitFor('return document.readyState === "complete"')
      await driver.execute('localStorage.setItem("vn_probe", "сохранено"); return true')
      assert.deepEqual(await driver.executeAsync(idb('store.put({ code: "4601234567890" }, "k")')), {
        ok: 'k',
      })
      await driver.endSession()
      await driver.newSession()
      await driver.waitFor('return document.readyState === "complete"')
      assert.equal(await driver.execute('return localStorage.getItem("vn_probe")'), 'сохранено')
      assert.deepEqual(await driver.executeAsync(idb('store.get("k")')), { ok: { code: '4601234567890' } })
    } finally {
      await driver.stop()
      await home.remove()
    }
  })
})
