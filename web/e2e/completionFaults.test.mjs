// Faults while finishing: a hundred documents of one to three pages are
// finished in Chromium against the stand-in, and each finish meets one fault
// drawn from a seed: the connection drops or the browser is killed (SIGKILL)
// at a random moment and started again on the same profile; the finish is
// kept in the send queue and the browser is killed while the queue sends it
// again, after a restart or a reconnect; the browser is killed, started with
// the service unreachable and killed again before anything went out; the
// connection breaks after page k of n, then a kill or nothing; or the service
// takes a page and never answers it while the connection stays up. The worker
// then does what the screen tells: a document shown as finished is left
// alone, any other is finished again. In the end the service has carried out
// every document exactly once. FAULT_SEED repeats a run; a failure names the
// seed, the cycle and its fault.
import assert from 'node:assert/strict'
import { spawn } from 'node:child_process'
import { mkdtemp, rm } from 'node:fs/promises'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { after, before, test } from 'node:test'
import { setTimeout as sleep } from 'node:timers/promises'
import { chromium } from 'playwright-core'
import { CHROMIUM_ARGS, installFakeShell, startHarness } from './support/harness.mjs'
import { scanCode } from './support/scanner.mjs'
import { seededRandom } from '../../tests/e2e/lib/seededRandom.mjs'

const CYCLES = Number(process.env.FAULT_CYCLES ?? 100)
const SEED = Number(process.env.FAULT_SEED ?? Date.now() % 1e9)

const random = seededRandom(SEED)
const pick = (list) => list[Math.floor(random() * list.length)]

// The faults a cycle may get: the old ones (a drop, a kill, a kill after a
// lost answer), then the new ones.
const FAULTS = ['drop', 'drop', 'drop', 'drop', 'kill', 'lost', 'resend', 'second kill', 'cut', 'unanswered']
// One, two or three pages of 50 items.
const ITEMS_BY_PAGES = { 1: 1, 2: 60, 3: 110 }
const faultOf = {}
const pagesOf = {}
for (let n = 1; n <= CYCLES; n++) {
  faultOf[n] = pick(FAULTS)
  // A cut between pages needs two pages at least; most other documents are of one page, scanned by hand.
  const several = faultOf[n] === 'cut' || random() < 0.3
  pagesOf[n] = several ? 2 + Math.floor(random() * 2) : 1
}

const documentOf = (n) => ({
  id: `d${n}`,
  type: 'order',
  number: String(5000 + n),
  date: '2026-01-10T09:00:00',
  counterparty: 'Покупатель',
  status: 'pending',
})
const barcodeOf = (n) => String(4600000100000 + n)
const positionsOf = (n) =>
  pagesOf[n] === 1
    ? [{ id: `p${n}`, name: `Товар ${n}`, barcodes: [barcodeOf(n)], quantity: 1 }]
    : Array.from({ length: ITEMS_BY_PAGES[pagesOf[n]] }, (_, i) => ({
        id: `p${n}-${i}`,
        name: `Товар ${n}-${i}`,
        barcodes: [String(4600000300000 + n * 1000 + i)],
        quantity: 1,
      }))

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
    documents[`d${n}`] = positionsOf(n)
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

/**
 * Chromium on the test's own profile, started by hand so that it can be
 * killed outright, at any moment of its start too.
 */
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
  const own = { child, exited }
  browser = own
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
  Object.assign(own, { cdp, page })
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

async function waitForHash(page, hash, timeout = 60000) {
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

/** The worker's scans of a document of several pages, put in place as its kept progress: no minutes of typing. */
async function seedProgress(page, n) {
  const checked = Object.fromEntries(positionsOf(n).map((p) => [p.id, 1]))
  const state = JSON.stringify({ checked, marks: {}, updatedAt: Date.now() })
  await page.evaluate(
    ([key, value]) => globalThis.localStorage.setItem(key, value),
    [`vn_scan_state:d${n}`, state],
  )
}

async function openAndScan(page, n) {
  h.service.setFixtures({ documentLists: { order: [documentOf(n)] } })
  if (pagesOf[n] > 1) {
    const items = ITEMS_BY_PAGES[pagesOf[n]]
    await seedProgress(page, n)
    await openFromList(page, n)
    await waitForHash(page, `#/documents/d${n}`)
    await page.locator('[data-test="progress-line"]', { hasText: `Собрано ${items} из ${items}` }).waitFor()
    return
  }
  await openFromList(page, n)
  await waitForHash(page, `#/documents/d${n}`)
  await page.locator('[data-test="progress-line"]').waitFor()
  // After a restart the scan may be back already.
  const done = page.locator('[data-test="progress-line"]', { hasText: 'Собрано 1 из 1' })
  // A scan made while the page was still settling may not be taken: the worker scans again. The
  // scanner's keys carry their own time stamps: keys typed one command at a time reach a busy
  // machine's page hundreds of milliseconds apart, which the page rightly takes for a hand's, and
  // the code comes apart in pieces of no position.
  for (let attempt = 1; !(await done.isVisible()); attempt++) {
    await scanCode(page, barcodeOf(n))
    try {
      // A busy computer takes seconds to show a count.
      await done.waitFor({ timeout: 60000 })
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
  await Promise.race([waitForHash(page, '#/documents'), queued.waitFor({ timeout: 60000 })])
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

/**
 * What the device holds of the document's finish, in localStorage and in its
 * durable copies: printed when the worker finishes again by hand, so that a
 * finish carried out twice says which of them was missing.
 */
const heldOf = (page, n) =>
  page
    .evaluate(async (id) => {
      const local = (key) => JSON.parse(globalThis.localStorage.getItem(key) ?? 'null')
      const durable = await new Promise((resolve) => {
        const opening = globalThis.indexedDB.open('varnoket_durable')
        opening.onerror = () => resolve(`not opened: ${opening.error}`)
        opening.onsuccess = () => {
          const db = opening.result
          if (!db.objectStoreNames.contains('kv')) return resolve('no store')
          const store = db.transaction('kv').objectStore('kv')
          const reads = ['vn_send_queue', 'vn_completed_docs', `sending:${id}`].map(
            (key) =>
              new Promise((done) => {
                const read = store.get(key)
                read.onsuccess = () => done([key, read.result])
                read.onerror = () => done([key, `unread: ${read.error}`])
              }),
          )
          void Promise.all(reads).then((pairs) => {
            db.close()
            resolve(Object.fromEntries(pairs))
          })
        }
      })
      const finishTimes = (queue) =>
        (Array.isArray(queue) ? queue : [])
          .filter((e) => e.documentId === id)
          .map((e) => e.timeline?.completedAt)
      const markOf = (marks) => marks?.[id] ?? null
      const sending = typeof durable === 'object' ? durable[`sending:${id}`] : undefined
      return {
        local: { queued: finishTimes(local('vn_send_queue')), mark: markOf(local('vn_completed_docs')) },
        durable:
          typeof durable === 'object'
            ? {
                queued: finishTimes(durable.vn_send_queue),
                mark: markOf(durable.vn_completed_docs),
                sending: sending?.entry?.timeline?.completedAt ?? sending ?? null,
              }
            : durable,
      }
    }, `d${n}`)
    .catch((e) => `unread: ${e.message}`)

async function completedHere(page, n) {
  const marks = await stored(page, 'vn_completed_docs')
  return Boolean(marks && Object.hasOwn(marks, `d${n}`))
}

const received = (n) => h.service.completionsState().receipts[`d${n}`] ?? 0

/** Resolves once the service has received `count` completion pages of the document in all. */
async function pagesReceived(n, count, what) {
  const until = Date.now() + 60000
  while (received(n) < count) {
    assert.ok(Date.now() < until, `${what} never reached the service`)
    await sleep(5)
  }
}

/** The old faults: a drop or a kill at a random moment, the kill now and then after a lost answer. */
async function dropOrKill(page, n, fault) {
  // The service carries the completion out and its answer is lost, and the
  // browser dies while it waits for it.
  const lostAnswer = fault === 'lost'
  const delayMs = Math.floor(random() * (lostAnswer ? 60 : 300))
  const what = `${lostAnswer ? 'answer lost, then kill' : fault} ${delayMs} ms after finishing`
  if (lostAnswer) h.service.completions({ loseReplies: 1 })
  const carriedOut = () => h.service.completionsState().completed[`d${n}`] ?? 0
  await page.locator('[data-test="finish"]').click()
  if (lostAnswer) {
    const until = Date.now() + 60000
    while (carriedOut() === 0) {
      assert.ok(Date.now() < until, `${what}: the completion never arrived`)
      await sleep(5)
    }
  }
  await sleep(delayMs)
  if (fault === 'drop') {
    h.service.disconnect()
    await finishSettles(page)
    return { page, what }
  }
  await kill()
  return { page: null, what }
}

/**
 * The finish is kept in the send queue (the service unreachable when it is
 * made), then goes again after a restart or a reconnect, its pages answered
 * slowly and the last one now and then carried out with its answer lost;
 * the browser is killed while it goes.
 */
async function killInResend(page, n) {
  const road = pick(['restart', 'reconnect'])
  const lostAnswer = random() < 0.4
  const delayMs = Math.floor(random() * 250 * (pagesOf[n] + 1))
  const what = `sent again after a ${road}, ${lostAnswer ? 'its answer lost, ' : ''}killed ${delayMs} ms after its first page`
  h.service.setOffline(true)
  await page.locator('[data-test="finish"]').click()
  const queued = page.locator('[data-test="acknowledge"]')
  await queued.waitFor({ timeout: 60000 })
  await queued.click()
  const before = received(n)
  h.service.timeAnswers('completeDocument', Array(pagesOf[n]).fill({ delayMs: 200 }))
  if (lostAnswer) h.service.completions({ loseReplies: 1 })
  let starting = null
  if (road === 'restart') {
    await kill()
    h.service.setOffline(false)
    starting = launch().catch(() => {})
  } else {
    h.service.setOffline(false)
  }
  await pagesReceived(n, before + 1, `the queued finish sent again after a ${road}`)
  await sleep(delayMs)
  await kill()
  await starting
  return { page: null, what }
}

/** Killed while finishing, started again with the service unreachable, and killed again before anything went out. */
async function secondKill(page, n) {
  const firstMs = Math.floor(random() * 300)
  const secondMs = Math.floor(random() * 3000)
  const what = `killed ${firstMs} ms after finishing, again ${secondMs} ms into the restart`
  await page.locator('[data-test="finish"]').click()
  await sleep(firstMs)
  await kill()
  h.service.setOffline(true)
  const before = received(n)
  const starting = launch().catch(() => {})
  await sleep(secondMs)
  await kill()
  await starting
  assert.equal(received(n), before, `${what}: a page went out while the service was unreachable`)
  return { page: null, what }
}

/** The connection breaks once page k of n is answered; then the browser is killed, or the page goes on by itself. */
async function cutBetweenPages(page, n) {
  const k = 1 + Math.floor(random() * (pagesOf[n] - 1))
  const how = pick(['drop', 'kill'])
  const delayMs = Math.floor(random() * 300)
  const what = `cut after page ${k} of ${pagesOf[n]}${how === 'kill' ? `, killed ${delayMs} ms later` : ''}`
  h.service.timeAnswers('completeDocument', [...Array(k - 1).fill({}), { closeAfter: true }])
  const before = received(n)
  await page.locator('[data-test="finish"]').click()
  if (how === 'drop') {
    await finishSettles(page)
    return { page, what }
  }
  await pagesReceived(n, before + k, `page ${k}`)
  await sleep(delayMs)
  await kill()
  return { page: null, what }
}

/** The service takes page k and never answers it; the connection stays up, so the page's own wait runs out. */
async function pageUnanswered(page, n) {
  const k = 1 + Math.floor(random() * pagesOf[n])
  h.service.timeAnswers('completeDocument', [...Array(k - 1).fill({}), { withhold: true }])
  await page.locator('[data-test="finish"]').click()
  await finishSettles(page)
  return { page, what: `page ${k} of ${pagesOf[n]} never answered` }
}

const FAULT_RUNS = {
  resend: killInResend,
  'second kill': secondKill,
  cut: cutBetweenPages,
  unanswered: pageUnanswered,
}

/** One finish with its fault; the page afterwards, started again when it was killed. */
async function finishWithFault(page, n) {
  const fault = faultOf[n]
  const after = await (FAULT_RUNS[fault] ?? ((p, d) => dropOrKill(p, d, fault)))(page, n)
  h.service.unscript('completeDocument')
  h.service.completions({ loseReplies: 0 })
  h.service.setOffline(false)
  return { page: after.page ?? (await launch()), what: `${fault}: ${after.what}` }
}

/** A cycle: the document scanned, finished with its fault, and finished again by hand when nothing says it was. */
async function cycle(page, n) {
  await openAndScan(page, n)
  const after = await finishWithFault(page, n)
  page = after.page
  await queueEmpties(page, after.what)
  let redone = false
  if (!(await completedHere(page, n))) {
    // Nothing on screen says it was finished: the worker finishes it again.
    redone = true
    const carried = h.service.completionsState().finishes[`d${n}`] ?? []
    console.log(
      `# cycle ${n}, ${after.what}: finished again by hand, the service had carried it out ${carried.length} times (finish times ${carried.join(', ')}); the device held ${JSON.stringify(await heldOf(page, n))}; the page warned: ${JSON.stringify(warnings.get(n) ?? [])}`,
    )
    await openAndScan(page, n)
    await page.locator('[data-test="finish"]').click()
    await finishSettles(page)
    await queueEmpties(page, `finished again`)
    assert.ok(await completedHere(page, n), `not finished here after it was finished again`)
  }
  const carriedOut = h.service.completionsState().completed[`d${n}`] ?? 0
  if (carriedOut !== 1)
    console.log(`# cycle ${n}: after it, the device held ${JSON.stringify(await heldOf(page, n))}`)
  assert.equal(
    carriedOut,
    1,
    `shown finished here, carried out ${carriedOut} times by the service (finish times ${(h.service.completionsState().finishes[`d${n}`] ?? []).join(', ')})`,
  )
  return { page, redone, what: after.what }
}

test(`${CYCLES} finishes cut by drops, kills, cuts between pages and pages never answered: each document carried out once (seed ${SEED})`, async () => {
  let page = await launch()
  let redone = 0
  const whatOf = {}
  for (let n = 1; n <= CYCLES; n++) {
    current = n
    try {
      const done = await cycle(page, n)
      page = done.page
      whatOf[n] = done.what
      if (done.redone) redone += 1
    } catch (e) {
      e.message = `seed ${SEED}, cycle ${n}, fault ${faultOf[n]}: ${e.message}; the page warned: ${JSON.stringify(warnings.get(n) ?? [])}`
      throw e
    }
  }
  const { completed, repeated, finishes } = h.service.completionsState()
  const wrong = Object.entries(completed).filter(([, count]) => count !== 1)
  const missing = Array.from({ length: CYCLES }, (_, i) => `d${i + 1}`).filter((id) => !completed[id])
  const repeats = Object.values(repeated).reduce((a, b) => a + b, 0)
  const faults = {}
  for (const fault of Object.values(faultOf)) faults[fault] = (faults[fault] ?? 0) + 1
  console.log(
    `seed ${SEED}: ${CYCLES} documents, faults ${JSON.stringify(faults)}, lost ${missing.length}, completed twice ${wrong.length}, raw repeats ${repeats}, finished again by hand ${redone}`,
  )
  const times = [...missing.map((id) => [id, 0]), ...wrong]
    .map(([id]) => `cycle ${id.slice(1)}, ${whatOf[id.slice(1)]}: ${(finishes[id] ?? []).join(', ')}`)
    .join('; ')
  assert.deepEqual({ lost: missing, doubled: wrong }, { lost: [], doubled: [] }, `seed ${SEED} ${times}`)
})
