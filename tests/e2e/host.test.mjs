// The real program under Xvfb, driven through WebKitWebDriver.
import { after, before, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { Driver, invokeScript, privateHome } from './lib/webdriver.mjs'

describe('the program in its window', { timeout: 120000 }, () => {
  const home = privateHome()
  let driver

  before(async () => {
    driver = await Driver.start(home.env)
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
