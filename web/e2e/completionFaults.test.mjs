// Faults while finishing: a hundred documents are scanned and finished in
// Chromium against the stand-in, and at a random moment of each finish the
// connection drops or the browser is killed (SIGKILL) and started again on
// the same profile. The worker then does what the screen tells: a document
// shown as finished is left alone, any other is finished again. In the end
// the service has carried out every document exactly once. The moments come
// from a seed (FAULT_SEED to repeat a run), printed with any failure.
import assert from 'node:assert/strict'
import { spawn } from 'node:child_process'
import { mkdtemp, rm } from 'node:fs/promises'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { after, before, test } from 'node:test'
import { setTimeout as sleep } from 'node:timers/promises'
import { chromium } from 'playwright-core'
import { CHROMIUM_ARGS, installFakeShell, startHarness } from './support/harness.mjs'
import { seededRandom } from '../../tests/e2e/lib/seededRandom.mjs'

const CYCLES = Number(process.env.FAULT_CYCLES ?? 100)
const SEED = Number(process.env.FAULT_SEED ?? Date.now() % 1e9)

const random = seededRandom(SEED)

const documentOf = (n) => ({
  id: `d${n}`,
  type: 'order',
  number: String(5000 + n),
  date: '2026-01-10T09:00:00',
  counterparty: 'Покупатель',
  status: 'pending',
})
const barcodeOf = (n) => String(4600000100000 + n)

let h
let profile
let browser = null
let shell
// The page's warnings by document, printed with a failure: a storage that
// refused a write or a read is the first thing to look for.
let current = 0
const warnings = new Map()

before(async () => {
  h = await startHarness()
  profile = await mkdtemp(join(tmpdir(), 'varnoket-faults-'))
  const documents = {}
  for (let n = 1; n <= CYCLES; n++) {
    documents[`d${n}`] = [{ id: `p${n}`, name: `Товар ${n}`, barcodes: [barcodeOf(n)], quantity: 1 }]
  }
  h.service.setFixtures({ pageSize: 50, documentLists: { order: [] }, documents })
  shell = {
    serviceUrl: h.service.url,
    stores: {
      'credentials.dat': { device_jwt: h.service.issueToken({ sub: 'faults' }) },
      '.settings.dat': { work: { scannerMode: 'wedge', confirmOnComplete: false, autoComplete: false } },
    },
  }
})
after(async () => {
  await kill()
  await h?.close()
  if (profile) await rm(profile, { recursive: true, force: true })
})

/** Chromium on the test's own profile, started by hand so that it can be killed outright. */
async function launch() {
  const child = spawn(
    '/usr/bin/chromium',
    [
      ...CHROMIUM_ARGS,
      `--user-data-dir=${profile}`,
      '--remote-debugging-port=0',
      '--window-size=1100,800',
      'about:blank',
    ],
    { detached: true, stdio: ['ignore', 'ignore', 'pipe'] },
  )
  const exited = new Promise((resolve) => child.once('exit', resolve))
  const endpoint = await new Promise((resolve, reject) => {
    let text = ''
    child.stderr.on('data', (chunk) => {
      text += chunk
      const found = /DevTools listening on (ws:\/\/\S+)/.exec(text)
      if (found) resolve(found[1])
    })
    child.once('exit', () => reject(new Error(`chromium ended: ${text}`)))
  })
  const cdp = await chromium.connectOverCDP(endpoint)
  const context = cdp.contexts()[0]
  await context.addInitScript(installFakeShell, shell)
  const page = context.pages()[0] ?? (await context.newPage())
  page.on('console', (message) => {
    if (message.type() !== 'warning' && message.type() !== 'error') return
    warnings.set(current, [...(warnings.get(current) ?? []), message.text()])
  })
  browser = { child, exited, cdp, page }
  await page.goto(`${h.pageUrl}/#/`)
  await waitForHash(page, '#/menu')
  return page
}

async function kill() {
  if (!browser) return
  const { child, exited } = browser
  browser = null
  try {
    process.kill(-child.pid, 'SIGKILL')
  } catch {
    // Already gone.
  }
  await exited
}

async function waitForHash(page, hash, timeout = 20000) {
  await page.waitForFunction((want) => globalThis.location.hash.split('?')[0] === want, hash, { timeout })
}

const stored = (page, key) =>
  page.evaluate((k) => JSON.parse(globalThis.localStorage.getItem(k) ?? 'null'), key).catch(() => null)

/**
 * Opens the document from its list. A list opened while the connection was
 * still coming back asks once: when that answer is late (a busy machine),
 * the list stays as it was and the worker opens it again.
 */
async function openFromList(page, n) {
  const card = page.locator('[data-test="doc-card"]:visible', { hasText: documentOf(n).number })
  for (let attempt = 1; ; attempt++) {
    await page.goto(`${h.pageUrl}/#/menu`)
    await page.locator('[data-type="order"]').click()
    try {
      await card.click({ timeout: 30000 })
      return
    } catch (e) {
      if (attempt === 4) {
        const shown = await page
          .locator('main')
          .innerText()
          .catch(() => '')
        throw new Error(`document ${n} never showed in its list, which showed: ${shown} (seed ${SEED})`, {
          cause: e,
        })
      }
    }
  }
}

async function openAndScan(page, n) {
  h.service.setFixtures({ documentLists: { order: [documentOf(n)] } })
  await openFromList(page, n)
  await waitForHash(page, `#/documents/d${n}`)
  await page.locator('[data-test="progress-line"]').waitFor()
  // After a restart the scan may be back already.
  const done = page.locator('[data-test="progress-line"]', { hasText: 'Собрано 1 из 1' })
  // A scan typed while the page was still settling may not be taken: the worker scans again.
  for (let attempt = 1; !(await done.isVisible()); attempt++) {
    await page.keyboard.type(barcodeOf(n))
    await page.keyboard.press('Enter')
    try {
      // A busy computer takes seconds to show a count.
      await done.waitFor({ timeout: 15000 })
    } catch (e) {
      if (attempt === 5) {
        const shown = await page.evaluate(() => [
          globalThis.document.querySelector('[data-test="progress-line"]')?.textContent,
          globalThis.document.querySelector('[data-test="feedback"]')?.textContent,
          globalThis.document.activeElement?.outerHTML.slice(0, 120),
          globalThis.location.hash,
        ])
        throw new Error(
          `document ${n}'s scan was never counted; the page showed ${JSON.stringify(shown)} (seed ${SEED})`,
          {
            cause: e,
          },
        )
      }
    }
  }
}

/** The finish comes to an end on screen: back at the list, or queued and acknowledged. */
async function finishSettles(page) {
  const queued = page.locator('[data-test="acknowledge"]')
  await Promise.race([waitForHash(page, '#/documents', 45000), queued.waitFor({ timeout: 45000 })])
  if (await queued.isVisible()) {
    await queued.click()
    await waitForHash(page, '#/documents')
  }
}

/** Whatever waits in the send queue goes out; a connection that came back before it was queued is renewed. */
async function queueEmpties(page, what) {
  const until = Date.now() + 90000
  let nudge = Date.now() + 4000
  for (;;) {
    const queue = (await stored(page, 'vn_send_queue')) ?? []
    if (queue.length === 0) return
    assert.ok(Date.now() < until, `${what}: the queue did not empty (seed ${SEED})`)
    if (Date.now() > nudge) {
      h.service.disconnect()
      nudge = Date.now() + 20000
    }
    await sleep(100)
  }
}

async function completedHere(page, n) {
  const marks = await stored(page, 'vn_completed_docs')
  return Boolean(marks && Object.hasOwn(marks, `d${n}`))
}

/** One finish with a fault at a random moment; the page afterwards, restarted when it was killed. */
async function finishWithFault(page, n) {
  const fault = random() < 0.25 ? 'kill' : 'disconnect'
  // Now and then the service carries the completion out and its answer is
  // lost, and the browser dies while it waits for it.
  const lostAnswer = fault === 'kill' && random() < 0.4
  const delayMs = Math.floor(random() * (lostAnswer ? 60 : 300))
  const what = `document ${n}, ${lostAnswer ? 'answer lost, then ' : ''}${fault} ${delayMs} ms after finishing`
  if (lostAnswer) h.service.completions({ loseReplies: 1 })
  const carriedOut = () => h.service.completionsState().completed[`d${n}`] ?? 0
  await page.locator('[data-test="finish"]').click()
  if (lostAnswer) {
    const until = Date.now() + 20000
    while (carriedOut() === 0) {
      assert.ok(Date.now() < until, `${what}: the completion never arrived (seed ${SEED})`)
      await sleep(5)
    }
  }
  await sleep(delayMs)
  if (fault === 'disconnect') {
    h.service.disconnect()
    await finishSettles(page)
    return { page, what }
  }
  await kill()
  h.service.completions({ loseReplies: 0 })
  return { page: await launch(), what }
}

test(`${CYCLES} finishes cut by dropped connections and killed browsers: each document carried out once (seed ${SEED})`, async () => {
  let page = await launch()
  let redone = 0
  for (let n = 1; n <= CYCLES; n++) {
    current = n
    await openAndScan(page, n)
    const after = await finishWithFault(page, n)
    page = after.page
    await queueEmpties(page, after.what)
    if (!(await completedHere(page, n))) {
      // Nothing on screen says it was finished: the worker finishes it again.
      redone += 1
      const carried = h.service.completionsState().finishes[`d${n}`] ?? []
      console.log(
        `# ${after.what}: finished again by hand, the service had carried it out ${carried.length} times; the page warned: ${JSON.stringify(warnings.get(n) ?? [])}`,
      )
      await openAndScan(page, n)
      await page.locator('[data-test="finish"]').click()
      await finishSettles(page)
      await queueEmpties(page, `document ${n} finished again`)
      assert.ok(await completedHere(page, n), `document ${n} is not finished here (seed ${SEED})`)
    }
  }
  const { completed, repeated, finishes } = h.service.completionsState()
  const wrong = Object.entries(completed).filter(([, count]) => count !== 1)
  const missing = Array.from({ length: CYCLES }, (_, i) => `d${i + 1}`).filter((id) => !completed[id])
  const repeats = Object.values(repeated).reduce((a, b) => a + b, 0)
  console.log(
    `seed ${SEED}: ${CYCLES} documents, lost ${missing.length}, completed twice ${wrong.length}, raw repeats ${repeats}, finished again by hand ${redone}`,
  )
  const times = wrong
    .map(
      ([id]) =>
        `${id}: ${finishes[id].join(', ')}, warned ${JSON.stringify(warnings.get(Number(id.slice(1))) ?? [])}`,
    )
    .join('; ')
  assert.deepEqual({ lost: missing, doubled: wrong }, { lost: [], doubled: [] }, `seed ${SEED} ${times}`)
})
