// Start-up of the page against the stand-in service: which credential it
// connects with and which first screen the guard picks; the offline banner
// and the hidden debug console.
import assert from 'node:assert/strict'
import { Buffer } from 'node:buffer'
import { after, before, describe, test } from 'node:test'
import { startHarness, waitForRoute, waitUntil } from './support/harness.mjs'

let h

before(async () => {
  h = await startHarness()
})
after(async () => {
  await h?.close()
})

function subOf(token) {
  return JSON.parse(Buffer.from(token.split('.')[1], 'base64url').toString('utf8')).sub
}

function account(id, pin, deviceJwt, addedAt) {
  return { id, addedAt, name: `Сотрудник ${id}`, pin, deviceJwt, refreshToken: `refresh-${id}` }
}

async function waitForHandshake(sub) {
  const accepted = () => h.service.handshakes().find((hs) => hs.sub === sub && !hs.refused)
  await waitUntil(accepted, `a handshake for ${sub}`)
  return accepted()
}

/**
 * Runs in the page before its scripts: holds the durable store's first
 * opening (a fresh one, upgraded in a transaction kept busy), so the page
 * mounts late.
 */
function holdDurableStore(ms) {
  const end = Date.now() + ms
  globalThis.indexedDB.deleteDatabase('varnoket_durable')
  const request = globalThis.indexedDB.open('varnoket_durable', 1)
  request.onupgradeneeded = () => {
    const store = request.result.createObjectStore('kv')
    const busy = () => {
      if (Date.now() < end) store.get(0).onsuccess = busy
    }
    busy()
  }
  request.onsuccess = () => request.result.close()
}

describe('start-up picks the first credential and screen', () => {
  test('saved accounts: the newest account connects, the file tokens go, the PIN screen opens', async () => {
    const older = h.service.issueToken({ sub: 'acc-old' })
    const newer = h.service.issueToken({ sub: 'acc-new' })
    const stores = {
      'credentials.dat': { device_jwt: h.service.issueToken({ sub: 'file' }), refresh_token: 'r' },
    }
    const accounts = [account('a1', '111111', older, 1), account('a2', '222222', newer, 2)]
    const { page, context } = await h.open({
      stores,
      localStorage: { vn_accounts: JSON.stringify(accounts) },
    })
    await waitForRoute(page, '/quick-login')
    assert.equal(subOf(newer), 'acc-new')
    await waitForHandshake('acc-new')
    const file = await page.evaluate(() => globalThis.__fakeShell.files['credentials.dat'])
    assert.deepEqual(file, {})
    await context.close()
  })

  test('a device token in the credentials file only: the worker counts as signed in, the menu opens', async () => {
    const token = h.service.issueToken({ sub: 'device-only' })
    const { page, context } = await h.open({ stores: { 'credentials.dat': { device_jwt: token } } })
    await waitForRoute(page, '/menu')
    await waitForHandshake('device-only')
    await page.getByText('Выберите тип документа').waitFor()
    await context.close()
  })

  test('nothing stored: an anonymous token is fetched and the activation screen opens', async () => {
    const { page, context } = await h.open()
    await waitForRoute(page, '/device-auth')
    await page.getByText('Введите пин-код из личного кабинета').waitFor()
    const anon = h.service.handshakes().filter((hs) => hs.kind === 'anon' && !hs.refused)
    assert.ok(anon.length > 0)
    await context.close()
  })

  test('a device token the service refuses and that cannot be renewed ends on the activation screen', async () => {
    const expired = h.service.issueToken({ sub: 'expired-device', lifetimeSeconds: -1 })
    const earlier = h.service.handshakes().length
    const handshakes = () => h.service.handshakes().slice(earlier)
    const { page, context } = await h.open({
      stores: { 'credentials.dat': { device_jwt: expired, refresh_token: 'refresh-expired' } },
    })
    await waitForRoute(page, '/menu')
    // The renewal waits 10 s for an answer that cannot come over a refused connection.
    await waitForRoute(page, '/device-auth')
    await page.getByText('Введите пин-код из личного кабинета').waitFor()
    assert.deepEqual(await page.evaluate(() => globalThis.__fakeShell.files['credentials.dat']), {})
    await waitUntil(() => handshakes().some((hs) => hs.kind === 'anon'), 'the anonymous handshake')
    assert.deepEqual(
      handshakes().map((hs) => [hs.kind, hs.refused]),
      [
        [null, 'Authentication error'],
        ['anon', null],
      ],
    )
    await context.close()
  })

  test('a credentials file slower than 4 s counts as empty: anonymous token, activation screen', async () => {
    const token = h.service.issueToken({ sub: 'slow-file' })
    const { page, context } = await h.open({
      stores: { 'credentials.dat': { device_jwt: token } },
      slowReads: { 'credentials.dat': 6000 },
    })
    await waitForRoute(page, '/device-auth')
    assert.ok(!h.service.handshakes().some((hs) => hs.sub === 'slow-file'))
    await context.close()
  })

  test('a route set once the first screen shows is kept: the start is behind it, however late the page mounts', async () => {
    const { page, context } = await h.open()
    // The router has the first screen's address long before the page mounts
    // and the start moves to "/".
    await page.addInitScript(holdDurableStore, 1500)
    await page.reload()
    await waitForRoute(page, '/device-auth')
    await page.evaluate(() => (globalThis.location.hash = '#/worker-auth'))
    await waitForRoute(page, '/worker-auth')
    await page.getByRole('heading', { name: 'Вход сборщика' }).waitFor()
    await context.close()
  })
})

describe('frame', () => {
  test('the offline banner shows only once the connection has been missing for 4 s, then that the page keeps trying', async () => {
    h.service.setOffline(true)
    try {
      const { page, context } = await h.open()
      await waitForRoute(page, '/device-auth')
      const banner = page.locator('[data-test="offline-banner"]')
      // By the page's own clock, which a busy machine slows as it slows the
      // page: no banner before the connection can have been missing for 4 s.
      const early = await page.evaluate(() => ({
        shown: !!globalThis.document.querySelector('[data-test="offline-banner"]'),
        at: Math.round(globalThis.performance.now()),
      }))
      assert.ok(!early.shown || early.at >= 4000, `the banner shown ${early.at} ms into the page`)
      await banner.waitFor({ timeout: 60000 })
      // Read a moment after it shows, the banner may already say that the
      // page keeps trying: the pauses between tries are drawn, and the fourth
      // try fails from 3.5 s on, so a busy computer's moment is enough.
      assert.match(
        await banner.innerText(),
        /Переподключение\.\.\.|Нет соединения с сервером|Сервер недоступен — пробуем снова каждые 5 секунд/,
      )
      // The activation screen says it in its own line about the connection:
      // laid over the screen, it covered the logo.
      for (const width of [1280, 700, 360]) {
        await page.setViewportSize({ width, height: 720 })
        const place = await banner.evaluate((line) => {
          if (!line.closest('[data-test="waiting-connection"]')) return 'outside the line'
          const [a, b] = [line, line.ownerDocument.querySelector('.device-auth__brand')].map((e) =>
            e.getBoundingClientRect(),
          )
          return a.bottom <= b.top || a.top >= b.bottom
            ? 'clear'
            : `${a.top}-${a.bottom} over ${b.top}-${b.bottom}`
        })
        assert.equal(place, 'clear', `at ${width} px`)
      }
      // Its dot pulses between two looks, so the page is repainted at each
      // change, not every frame for as long as the service is away.
      const looks = await page.evaluate(async () => {
        const page = globalThis
        const dot = page.document.querySelector('.offline-banner__dot')
        const seen = new Set()
        const end = page.performance.now() + 2500
        while (page.performance.now() < end) {
          seen.add(page.getComputedStyle(dot).opacity)
          await new Promise((r) => page.requestAnimationFrame(r))
        }
        return [...seen].sort()
      })
      assert.deepEqual(looks, ['0.3', '1'])
      // Past its first tries the page tells the worker it keeps trying by itself.
      await banner
        .filter({ hasText: 'Сервер недоступен — пробуем снова каждые 5 секунд' })
        .waitFor({ timeout: 60000 })
      await context.close()
    } finally {
      h.service.setOffline(false)
    }
  })

  test('five taps on the logo open the debug console with the tagged lines; four taps and a pause do not', async () => {
    const { page, context } = await h.open()
    await waitForRoute(page, '/device-auth')
    const logo = page.locator('.device-auth__brand svg')
    for (let i = 0; i < 4; i++) await logo.click()
    await page.waitForTimeout(1700)
    await logo.click()
    assert.equal(await page.locator('[data-test="debug-console"]').count(), 0)
    await page.waitForTimeout(1700)
    for (let i = 0; i < 5; i++) await logo.click()
    const consoleBox = page.locator('[data-test="debug-console"]')
    await consoleBox.waitFor()
    assert.match(await consoleBox.innerText(), /\[app\] v0\.18\.0 target=desktop/)
    // It follows the page's lines while open, and counts errors once closed.
    await page.evaluate(() => console.log('[probe] a line while it is open'))
    await consoleBox.getByText('[probe] a line while it is open').waitFor()
    await page.locator('.debug-console__close').click()
    assert.equal(await consoleBox.count(), 0)
    await page.evaluate(() => console.error('[probe] an error once it is closed'))
    await page.locator('[data-test="debug-badge"]').waitFor()
    // A clipboard that refuses: the lines are offered in the page's own
    // dialog, never in a blocking one that holds the page's script.
    let blocked = false
    page.on('dialog', (dialog) => {
      blocked = true
      void dialog.dismiss()
    })
    await page.evaluate(() =>
      Object.defineProperty(globalThis.navigator, 'clipboard', {
        value: { writeText: () => Promise.reject(new Error('refused')) },
      }),
    )
    await page.locator('[data-test="debug-badge"]').click()
    await consoleBox.getByText('📋 Копировать').click()
    const copy = page.locator('[data-test="debug-copy"]')
    await copy.waitFor()
    assert.match(await copy.locator('textarea').inputValue(), /\[probe\] an error once it is closed/)
    await copy.getByText('Закрыть').click()
    await consoleBox.waitFor()
    assert.equal(blocked, false)
    await context.close()
  })
})
