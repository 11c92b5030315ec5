// What the page and the engine load of their own from hosts the service
// names, in the real program, against a host that answers with an endless
// body or one of 512 MB: the anonymous token, the update check's version
// file and a goods photo. Each load is aborted, the program keeps answering,
// and its processes stay within a generous memory bound. Photo links that
// are plain http or carry a user part are never loaded at all.
import { after, before, describe } from 'node:test'
import assert from 'node:assert/strict'
import { execFileSync } from 'node:child_process'
import { createServer as createHttpServer } from 'node:http'
import { createServer as createHttpsServer } from 'node:https'
import { makeTestPki, startService } from '../../testing/service/index.js'
import { Driver, invokeScript, privateHome, sleep, until } from './lib/webdriver.mjs'
import { signIn } from './lib/standInProgram.mjs'
import { treeRssMb } from './lib/processes.mjs'
import { casesWithin } from './lib/cases.mjs'

const it = casesWithin(600_000)

const MB = 1024 * 1024
// Far above what the program needs with these loads stopped, far below what
// it took reading them to the end (gigabytes).
const MEMORY_BOUND_MB = 1500
const PNG_1X1 = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==',
  'base64',
)

/** Writes zeros until the client goes away, or up to `bytes` when given. */
function pour(res, bytes = Infinity) {
  const piece = Buffer.alloc(MB)
  let left = bytes
  const more = () => {
    while (left > 0 && !res.destroyed) {
      const part = piece.subarray(0, Math.min(left, piece.length))
      left -= part.length
      if (left === 0) return res.end(part)
      if (!res.write(part)) return res.once('drain', more)
    }
  }
  more()
}

const BODIES = {
  endless: (res, type) => {
    res.writeHead(200, { 'content-type': type, 'access-control-allow-origin': '*' })
    pour(res)
  },
  '512 MB': (res, type) => {
    res.writeHead(200, {
      'content-type': type,
      'content-length': String(512 * MB),
      'access-control-allow-origin': '*',
    })
    pour(res, 512 * MB)
  },
}

/**
 * A host that answers each path of `hostile` with the given body and
 * everything else as `files` say (404 otherwise), recording each request and
 * each answer the client closed before its end.
 */
function hostileHost({ tls, hostile, body, files = {} }) {
  const requests = []
  const closedEarly = new Set()
  const handler = (req, res) => {
    const path = new URL(req.url, 'http://host').pathname
    requests.push({ path, authorization: req.headers.authorization })
    res.on('close', () => {
      if (!res.writableFinished) closedEarly.add(path)
    })
    if (hostile[path]) return BODIES[body](res, hostile[path])
    const file = files[path]
    if (!file) {
      res.writeHead(404, { 'access-control-allow-origin': '*' })
      return res.end()
    }
    res.writeHead(file.status ?? 200, file.headers)
    res.end(file.body)
  }
  const server = tls ? createHttpsServer(tls, handler) : createHttpServer(handler)
  return new Promise((resolve) =>
    server.listen(0, '127.0.0.1', () =>
      resolve({
        origin: `${tls ? 'https' : 'http'}://127.0.0.1:${server.address().port}`,
        requests,
        closedEarly,
        close: () => {
          server.closeAllConnections()
          return new Promise((done) => server.close(done))
        },
      }),
    ),
  )
}

/** Samples the program's memory until stopped; gives the peak. */
function watchMemory(driver) {
  let peak = 0
  let running = true
  const sampling = (async () => {
    while (running) {
      try {
        peak = Math.max(peak, treeRssMb(driver))
      } catch {
        // The program is not up yet.
      }
      await sleep(200)
    }
  })()
  return async () => {
    running = false
    await sampling
    return Math.round(peak)
  }
}

describe('loads of the page and the engine from hosts the service names', () => {
  const pkiHome = privateHome()
  let pki
  let service

  before(async () => {
    pki = makeTestPki(pkiHome.home)
    service = await startService({ port: 0 })
  })
  after(async () => {
    await service?.close()
    await pkiHome.remove()
  })

  /** Runs the program in a fresh home with `env` added, until `body` is done. */
  async function withProgram(env, body) {
    const home = privateHome()
    Object.assign(home.env, { VARNOKET_SERVICE_URL: service.url, VARNOKET_TEST_CA_FILE: pki.ca }, env(home))
    const driver = await Driver.start(home.env)
    try {
      await driver.newSession()
      await body(driver)
    } finally {
      await driver.stop()
      await home.remove()
    }
  }

  async function assertAbortedAndResponsive(driver, host, paths, t, stopWatching) {
    for (const path of paths) {
      await until(() => host.closedEarly.has(path), `the program to abort ${path}`, 120000)
    }
    assert.deepEqual(await driver.executeAsync(invokeScript('running_translated', {})), { ok: false })
    const peak = await stopWatching()
    t.diagnostic(`peak memory of the program's processes: ${peak} MB`)
    assert.ok(peak < MEMORY_BOUND_MB, `the program's processes took ${peak} MB`)
  }

  for (const body of Object.keys(BODIES)) {
    it(`aborts an anonymous token and a version file with a body ${body}, and starts unconnected`, async (t) => {
      const token = '/get-token'
      const version = '/docs/download/desktop/version-linux.txt'
      const host = await hostileHost({
        hostile: { [token]: 'application/json', [version]: 'text/plain' },
        body,
      })
      try {
        await withProgram(
          () => ({ VARNOKET_WEB_HOST: host.origin }),
          async (driver) => {
            const stop = watchMemory(driver)
            await assertAbortedAndResponsive(driver, host, [token, version], t, stop)
            await driver.waitFor(`return location.hash === '#/device-auth'`)
            // The next version file is asked for once the first was given up.
            await until(
              () => host.requests.some((r) => r.path === '/docs/download/desktop/version.txt'),
              'the general version file',
              120000,
            )
          },
        )
      } finally {
        await host.close()
      }
    })

    it(`aborts a goods photo with a body ${body}, shows the others, and never loads a refused link`, async (t) => {
      const path = '/huge.jpg'
      const photos = await hostileHost({
        tls: { key: pki.key, cert: pki.cert },
        hostile: { [path]: 'image/jpeg' },
        body,
        files: {
          '/good.png': { headers: { 'content-type': 'image/png' }, body: PNG_1X1 },
          '/auth.jpg': { status: 401, headers: { 'www-authenticate': 'Basic realm="photos"' } },
        },
      })
      const plain = await hostileHost({ hostile: {}, body })
      const withUser = photos.origin.replace('https://', 'https://worker:secret@')
      service.setFixtures({
        pageSize: 50,
        documentLists: {
          order: [{ id: 'p1', type: 'order', number: '7', date: '2026-01-10T09:00:00', status: 'pending' }],
        },
        documents: {
          p1: [
            {
              id: 'good',
              name: 'Кружка',
              code: 'G',
              barcodes: ['4600000000011'],
              quantity: 1,
              imageUrl: `${photos.origin}/good.png`,
            },
            {
              id: 'huge',
              name: 'Чайник',
              code: 'H',
              barcodes: ['4600000000028'],
              quantity: 1,
              imageUrl: `${photos.origin}${path}`,
            },
            {
              id: 'user',
              name: 'Ложка',
              code: 'U',
              barcodes: ['4600000000035'],
              quantity: 1,
              imageUrl: `${withUser}/auth.jpg`,
            },
            {
              id: 'plain',
              name: 'Блюдце',
              code: 'P',
              barcodes: ['4600000000042'],
              quantity: 1,
              imageUrl: `${plain.origin}/plain.jpg`,
            },
          ],
        },
      })
      try {
        await withProgram(
          (home) => {
            signIn(home, service, { sub: `photos-${body}` })
            return { VARNOKET_WEB_HOST: service.url }
          },
          async (driver) => {
            await driver.waitFor(`return location.hash === '#/menu'`)
            await driver.execute(`document.querySelector('[data-type="order"]').click()`)
            await driver.waitFor(`return !!document.querySelector('[data-test="doc-card"]')`)
            await driver.execute(`document.querySelector('[data-test="doc-card"]').click()`)
            await driver.waitFor(
              `return !!document.querySelector('[data-test="tab-list"]') && !document.querySelector('[data-test="loading"]')`,
            )
            const stop = watchMemory(driver)
            await driver.execute(`document.querySelector('[data-test="tab-list"]').click()`)
            await assertAbortedAndResponsive(driver, photos, [path], t, stop)
            const shown = await driver.waitFor(`
              const rows = [...document.querySelectorAll('[data-test="product-row"]')]
              const loaded = rows.filter((r) => r.querySelector('img')?.naturalWidth > 0).map((r) => r.dataset.id)
              return rows.length === 4 && loaded.length > 0 && loaded`)
            assert.deepEqual(shown, ['good'])
            // No picture and not even a request for a refused link: no
            // credentials can go out, whatever the host answers.
            const rowsWithPicture = await driver.execute(
              `return [...document.querySelectorAll('[data-test="product-row"]')].filter((r) => r.querySelector('img')).map((r) => r.dataset.id).sort()`,
            )
            assert.ok(
              !rowsWithPicture.includes('user') && !rowsWithPicture.includes('plain'),
              rowsWithPicture,
            )
            assert.deepEqual(
              photos.requests.filter((r) => r.path === '/auth.jpg' || r.authorization),
              [],
            )
            assert.deepEqual(plain.requests, [])
          },
        )
      } finally {
        await photos.close()
        await plain.close()
      }
    })
  }
})
