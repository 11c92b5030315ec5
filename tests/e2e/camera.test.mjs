// The camera in the real program: a machine without a camera is told so in
// the worker's words, not with the engine's English, and offered no camera
// button; with the engine's stand-in camera the application's own page gets
// the camera and a page of another origin does not.
import { describe } from 'node:test'
import { execFileSync } from 'node:child_process'
import assert from 'node:assert/strict'
import { mkdirSync, writeFileSync } from 'node:fs'
import { join } from 'node:path'
import { Driver, privateHome, sleep } from './lib/webdriver.mjs'
import { routeIs, clickText, absentServiceUrl } from './lib/demoProgram.mjs'
import { focusWindow } from './lib/wedge.mjs'
import { loadEveryCore } from './lib/cpuLoad.mjs'
import { casesWithin } from './lib/cases.mjs'

const it = casesWithin(1200_000)

const IDENTIFIER = 'com.dremholt.varnoket-mobile'

async function withProgram(extraEnv, body, settings = null) {
  const home = privateHome()
  if (settings) {
    const data = join(home.env.XDG_DATA_HOME, IDENTIFIER)
    mkdirSync(data, { recursive: true })
    writeFileSync(join(data, '.settings.dat'), JSON.stringify(settings))
  }
  const nowhere = await absentServiceUrl()
  Object.assign(home.env, { VARNOKET_SERVICE_URL: nowhere, VARNOKET_WEB_HOST: nowhere, ...extraEnv })
  const driver = await Driver.start(home.env)
  try {
    await driver.newSession()
    await driver.waitFor(routeIs('/device-auth'))
    await body(driver)
  } finally {
    await driver.stop()
    await home.remove()
  }
}

async function openSampleDocument(driver) {
  await driver.waitFor(clickText('button', 'Демо-режим'))
  await driver.waitFor(routeIs('/menu'))
  await driver.execute(`document.querySelector('[data-type="receiving"]').click()`)
  await driver.waitFor(clickText('[data-test="doc-card"]', 'АО Рога и Копыта'))
  await driver.waitFor(`return !!document.querySelector('[data-test="progress-line"]')`)
}

async function collapseToolbar(driver) {
  await driver.waitFor(
    `document.querySelector('[data-test="collapse"]')?.click(); return !!document.querySelector('[data-test="expand"]')`,
  )
}

// Waits for the page a navigation brings; a look that the leaving page was
// still running when it went away is taken again.
async function waitAfterLeaving(driver, script, ms) {
  const end = Date.now() + ms
  for (;;) {
    try {
      return await driver.waitFor(script, Math.max(0, end - Date.now()))
    } catch (e) {
      if (!/no such frame/.test(e.message) || Date.now() > end) throw e
    }
  }
}

describe('the camera in the program', () => {
  it('offers no camera button on a machine without one and says why in Russian', async () => {
    await withProgram(
      {},
      async (driver) => {
        await openSampleDocument(driver)
        // The inline camera of the camera mode names the missing camera instead of offering it.
        const inline = await driver.waitFor(
          `const t = document.querySelector('.camera-scanner')?.innerText ?? ''; return t.includes('Камера на этом устройстве не найдена.') && t`,
        )
        assert.doesNotMatch(inline, /Открыть камеру|Invalid constraint/)
        await collapseToolbar(driver)
        assert.equal(await driver.execute(`return !!document.querySelector('[data-test="camera"]')`), false)
      },
      { work: { scannerMode: 'camera' } },
    )
  })

  it("gives the engine's camera to the application's page and refuses it to another origin", async () => {
    await withProgram({ VARNOKET_TEST_CAMERA: '1' }, async (driver) => {
      await openSampleDocument(driver)
      await collapseToolbar(driver)
      await driver.waitFor(`document.querySelector('[data-test="camera"]')?.click(); return true`)
      await driver.waitFor(
        `const v = document.querySelector('[data-test="camera-overlay"] video'); return !!v && v.videoWidth > 0`,
      )
      assert.doesNotMatch(driver.proc.stderrText, /permission refused/)

      // Another origin inside the page: a frame of its own (opaque) origin, even one let to ask.
      const framed = await driver.executeAsync(`return await new Promise((resolve) => {
        const frame = document.createElement('iframe')
        frame.setAttribute('sandbox', 'allow-scripts')
        frame.setAttribute('allow', 'camera')
        frame.setAttribute('srcdoc', '<script>navigator.mediaDevices.getUserMedia({ video: true })' +
          '.then(() => parent.postMessage("granted", "*"), (e) => parent.postMessage(e.name, "*"))</' + 'script>')
        addEventListener('message', (e) => resolve(e.data), { once: true })
        document.body.appendChild(frame)
      })`)
      assert.deepEqual(framed, { ok: 'NotAllowedError' })

      // Another page in the window: it gets no camera at all.
      await driver.execute(`location.href = 'about:blank'; return true`)
      await driver.waitFor(`return location.href === 'about:blank'`)
      const away = await driver.executeAsync(
        `if (!navigator.mediaDevices) return 'no camera access'
         try { await navigator.mediaDevices.getUserMedia({ video: true }); return 'granted' } catch (e) { return e.name }`,
      )
      assert.notEqual(away.ok, 'granted')
      assert.ok(away.ok !== undefined, JSON.stringify(away))
    })
  })

  // A page that went away with the camera showing (a reload, another page)
  // had the engine end the camera's tracks under the picture, and on a busy
  // machine the web process locked up in about every other such leave.
  it('leaves the page while the camera shows, again and again beside a busy process on every core, and the page stays alive', async () => {
    await withProgram({ VARNOKET_TEST_CAMERA: '1' }, async (driver) => {
      const app = await driver.execute('return location.href')
      const stopLoad = loadEveryCore()
      try {
        for (let round = 0; round < 8; round++) {
          if (round > 0) {
            await driver.execute(`setTimeout(() => (location.href = ${JSON.stringify(app)})); return true`)
            await waitAfterLeaving(driver, routeIs('/device-auth'), 60000)
          }
          await openSampleDocument(driver)
          await collapseToolbar(driver)
          await driver.waitFor(`document.querySelector('[data-test="camera"]')?.click(); return true`)
          await driver.waitFor(
            `const v = document.querySelector('[data-test="camera-overlay"] video'); return !!v && v.videoWidth > 0`,
            120000,
          )
          // Left after the script has answered, so the driver is not told the page went away under it.
          await driver.execute(`setTimeout(() => (location.href = 'about:blank')); return true`)
          await waitAfterLeaving(driver, `return location.href === 'about:blank'`, 60000)
        }
      } finally {
        stopLoad()
      }
    })
  })

  // Closing the camera stopped its stream under a picture still showing it,
  // and the engine's web process locked up in about one close in ten; on a
  // busy machine opening it locked the page too, about once in a handful.
  it(
    'opens and closes the camera fifty times beside a busy process on every core, while it starts and while it shows, and the page stays alive',
    { timeout: 900000 },
    async () => {
      await withProgram({ VARNOKET_TEST_CAMERA: '1' }, async (driver) => {
        await openSampleDocument(driver)
        await collapseToolbar(driver)
        const stopLoad = loadEveryCore()
        try {
          for (let round = 0; round < 52; round++) {
            const showing = round % 4 !== 3
            await driver.waitFor(
              // As a worker's press does, the button takes the focus.
              `const b = document.querySelector('[data-test="camera"]'); b?.focus(); b?.click(); return !!document.querySelector('[data-test="camera-overlay"]')`,
            )
            if (showing) {
              await driver.waitFor(
                `const v = document.querySelector('[data-test="camera-overlay"] video'); return !!v && v.videoWidth > 0 && !v.paused`,
                120000,
              )
              // A worker looks at the picture a moment before closing it.
              await sleep(300)
            }
            focusWindow(driver)
            execFileSync('xdotool', ['key', 'Escape'])
            await driver.waitFor(`return !document.querySelector('[data-test="camera-overlay"]')`)
          }
        } finally {
          stopLoad()
        }
        await driver.waitFor(`return !!document.querySelector('[data-test="progress-line"]')`)
      })
    },
  )
})
