// Goods photos that are small files of huge pixel sizes, in the real
// program: a PNG of 16,000 x 16,000 pixels in about 250 KB and a JPEG of the
// same size in about 1 MB, each of which the engine would decode to a
// gigabyte and keep. The program refuses them by the size their headers
// declare, shows them as photos that failed, keeps its memory and answers,
// and still shows a normal photo of the same document.
import { after, before, describe } from 'node:test'
import assert from 'node:assert/strict'
import { createServer } from 'node:https'
import { bombPng } from './lib/bombPicture.mjs'
import { makeTestPki, startService } from '../../testing/service/index.js'
import { Driver, invokeScript, privateHome, sleep, until } from './lib/webdriver.mjs'
import { signIn } from './lib/standInProgram.mjs'
import { killProgram, treeRssMb } from './lib/processes.mjs'
import { casesWithin } from './lib/cases.mjs'

const it = casesWithin(600_000)

// Far above what opening the document with three photos costs (about 110
// MB above the menu), far below one decoded bomb (about 1000 MB).
const MEMORY_BOUND_MB = 500
const SIDE = 16000
const PNG_1X1 = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==',
  'base64',
)

/**
 * A complete grey JPEG of side x side pixels (side a multiple of 8), all one
 * shade: with tables of a single one-bit code each, every 8 x 8 block is two
 * zero bits (no change of shade, end of block).
 */
function bombJpeg(side) {
  const segment = (marker, body) => {
    const head = Buffer.from([0xff, marker, 0, 0])
    head.writeUInt16BE(body.length + 2, 2)
    return Buffer.concat([head, body])
  }
  const frame = Buffer.from([8, 0, 0, 0, 0, 1, 1, 0x11, 0])
  frame.writeUInt16BE(side, 1)
  frame.writeUInt16BE(side, 3)
  const oneCodeTable = (tableClass) => Buffer.from([tableClass, 1, ...Array(15).fill(0), 0])
  const blocks = (side / 8) ** 2
  return Buffer.concat([
    Buffer.from([0xff, 0xd8]),
    segment(0xe0, Buffer.from('4a46494600010100000100010000', 'hex')),
    segment(0xdb, Buffer.from([0, ...Array(64).fill(1)])),
    segment(0xc0, frame),
    segment(0xc4, oneCodeTable(0x00)),
    segment(0xc4, oneCodeTable(0x10)),
    segment(0xda, Buffer.from([1, 1, 0, 0, 63, 0])),
    Buffer.alloc(Math.ceil((blocks * 2) / 8)),
    Buffer.from([0xff, 0xd9]),
  ])
}

/** An https host serving `files`, recording the paths asked for. */
function photoHost(tls, files) {
  const requests = []
  const server = createServer(tls, (req, res) => {
    const path = new URL(req.url, 'https://host').pathname
    requests.push(path)
    const file = files[path]
    res.writeHead(file ? 200 : 404, file ? { 'content-type': file.type } : {})
    res.end(file?.body)
  })
  return new Promise((resolve) =>
    server.listen(0, '127.0.0.1', () =>
      resolve({
        origin: `https://127.0.0.1:${server.address().port}`,
        requests,
        close: () => {
          server.closeAllConnections()
          return new Promise((done) => server.close(done))
        },
      }),
    ),
  )
}

/**
 * Samples the program's memory above `baseline` until stopped; a program
 * past the bound is ended at once, before a bomb takes the machine's memory.
 * Gives the peak.
 */
function guardMemory(driver, baseline) {
  let peak = 0
  let running = true
  const sampling = (async () => {
    while (running) {
      try {
        peak = Math.max(peak, treeRssMb(driver) - baseline)
      } catch {
        return // the program has ended
      }
      if (peak > MEMORY_BOUND_MB) return killProgram(driver)
      await sleep(100)
    }
  })()
  return async () => {
    running = false
    await sampling
    return Math.round(peak)
  }
}

const ROWS = `return [...document.querySelectorAll('[data-test="product-row"]')].map((r) => ({
  id: r.dataset.id,
  picture: r.querySelector('img') ? r.querySelector('img').naturalWidth : 'failed',
}))`

describe('goods photos of huge pixel sizes', () => {
  const pkiHome = privateHome()
  let pki
  let service
  let photos

  before(async () => {
    pki = makeTestPki(pkiHome.home)
    service = await startService({ port: 0 })
    photos = await photoHost(
      { key: pki.key, cert: pki.cert },
      {
        '/good.png': { type: 'image/png', body: PNG_1X1 },
        '/bomb.png': { type: 'image/png', body: bombPng(SIDE) },
        '/bomb.jpg': { type: 'image/jpeg', body: bombJpeg(SIDE) },
      },
    )
  })
  after(async () => {
    await photos?.close()
    await service?.close()
    await pkiHome.remove()
  })

  it('refuses them by their headers, shows them as failed, keeps the memory and the page, and shows a normal photo', async (t) => {
    const position = (id, name, barcode, path) => ({
      id,
      name,
      code: id,
      barcodes: [barcode],
      quantity: 1,
      imageUrl: `${photos.origin}${path}`,
    })
    service.setFixtures({
      pageSize: 50,
      documentLists: {
        order: [{ id: 'b1', type: 'order', number: '11', date: '2026-01-10T09:00:00', status: 'pending' }],
      },
      documents: {
        b1: [
          position('good', 'Кружка', '4600000000011', '/good.png'),
          position('png', 'Чайник', '4600000000028', '/bomb.png'),
          position('jpeg', 'Ложка', '4600000000035', '/bomb.jpg'),
        ],
      },
    })
    const home = privateHome()
    signIn(home, service, { sub: 'pixel-bombs' })
    Object.assign(home.env, {
      VARNOKET_SERVICE_URL: service.url,
      VARNOKET_WEB_HOST: service.url,
      VARNOKET_TEST_CA_FILE: pki.ca,
    })
    const driver = await Driver.start(home.env)
    try {
      await driver.newSession()
      await driver.waitFor(`return location.hash === '#/menu'`, 120000)
      // From before the document opens: the engine may fetch a photo before
      // its row is shown.
      const baseline = treeRssMb(driver)
      const stopGuard = guardMemory(driver, baseline)
      let rows
      try {
        await driver.execute(`document.querySelector('[data-type="order"]').click()`)
        await driver.waitFor(`return !!document.querySelector('[data-test="doc-card"]')`, 120000)
        await driver.execute(`document.querySelector('[data-test="doc-card"]').click()`)
        await driver.waitFor(
          `return !!document.querySelector('[data-test="tab-list"]') && !document.querySelector('[data-test="loading"]')`,
          120000,
        )
        // The list shows every position's photo.
        await driver.execute(`document.querySelector('[data-test="tab-list"]').click()`)
        await until(
          () => photos.requests.includes('/bomb.png') && photos.requests.includes('/bomb.jpg'),
          'the bombs asked for',
          120000,
        )
        rows = await until(
          async () => {
            const now = await driver.execute(ROWS)
            const by = Object.fromEntries(now.map((r) => [r.id, r.picture]))
            return by.good > 0 && by.png === 'failed' && by.jpeg === 'failed' && now
          },
          'the normal photo shown and both bombs failed',
          120000,
        )
        // The page answers the host and the host answers the page.
        assert.deepEqual(await driver.executeAsync(invokeScript('running_translated', {})), { ok: false })
      } finally {
        const peak = await stopGuard()
        t.diagnostic(`memory above the menu's ${Math.round(baseline)} MB: ${peak} MB at most`)
        assert.ok(peak <= MEMORY_BOUND_MB, `the program's processes took ${peak} MB more`)
      }
      assert.deepEqual(
        rows.map((r) => r.id),
        ['good', 'png', 'jpeg'],
      )
      // One line each, naming the host and the size, not the address.
      const said = driver.proc.stderrText.split('\n').filter((l) => l.includes('was refused'))
      assert.ok(said.length >= 2, driver.proc.stderrText)
      for (const line of said) {
        assert.match(line, /a picture from 127\.0\.0\.1 was refused: it has 16000 x 16000 pixels/)
        assert.doesNotMatch(line, /bomb/)
      }
    } finally {
      await driver.stop()
      if (driver.programRunning()) killProgram(driver)
      await home.remove()
    }
  })
})
