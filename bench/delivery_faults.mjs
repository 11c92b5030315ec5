// Faults on the road of a finished document, in the real program against the
// stand-in: documents of 1 to 3 pages are finished, and at a random moment
// the program is killed (kill -9), the connection drops, or the stand-in
// withholds an answer (a page never answered, or a final page carried out
// with its answer lost). Then the program starts again and the worker does
// what the screen says: a document shown as finished is left alone, any other
// is finished again. Figures: finishes lost (the device said finished, the
// service never had it), documents the service completed under two finish
// times, and raw repeats of a finish it already had.
//   node bench/delivery_faults.mjs [cycles]   (FAULT_SEED repeats a run)
import { execFileSync } from 'node:child_process'
import { mkdirSync, writeFileSync } from 'node:fs'
import { join } from 'node:path'
import { startService } from '../testing/service/index.js'
import { processTree } from '../tests/e2e/lib/processes.mjs'
import { Driver, privateHome, sleep } from '../tests/e2e/lib/webdriver.mjs'
import { seededRandom } from '../tests/e2e/lib/seededRandom.mjs'

const IDENTIFIER = 'com.dremholt.varnoket-mobile'
const CYCLES = Number(process.argv[2] ?? process.env.FAULT_CYCLES ?? 100)
const SEED = Number(process.env.FAULT_SEED ?? Date.now() % 1e9)
const FINISHED_LABEL = '✅ Документ завершен'

const random = seededRandom(SEED)
const pick = (list) => list[Math.floor(random() * list.length)]

// One, two or three pages of 50 items.
const ITEMS_BY_PAGES = { 1: 3, 2: 60, 3: 110 }

const documentOf = (n) => ({
  id: `d${n}`,
  type: 'order',
  number: String(7000 + n),
  date: '2026-01-10T09:00:00',
  status: 'pending',
})

const service = await startService({ port: 0 })
const home = privateHome()
Object.assign(home.env, { VARNOKET_SERVICE_URL: service.url, VARNOKET_WEB_HOST: service.url })
const data = join(home.env.XDG_DATA_HOME, IDENTIFIER)
mkdirSync(data, { recursive: true })
writeFileSync(
  join(data, 'credentials.dat'),
  JSON.stringify({ device_jwt: service.issueToken({ sub: 'faults' }) }),
)
writeFileSync(
  join(data, '.settings.dat'),
  JSON.stringify({ work: { scannerMode: 'wedge', confirmOnComplete: false, autoComplete: false } }),
)

const pagesOf = {}
const documents = {}
for (let n = 1; n <= CYCLES; n++) {
  pagesOf[n] = 1 + Math.floor(random() * 3)
  documents[`d${n}`] = Array.from({ length: ITEMS_BY_PAGES[pagesOf[n]] }, (_, i) => ({
    id: `p${i}`,
    name: `Товар ${i}`,
    barcodes: [String(4600000200000 + i)],
    quantity: 1,
  }))
}
service.setFixtures({ pageSize: 200, documentLists: { order: [] }, documents })

let driver = null

let failedStarts = 0

/** A start that hangs is the start's fault, not the road's: it is counted, and the program is started again. */
async function start() {
  for (;;) {
    driver = await Driver.start(home.env)
    try {
      await driver.newSession()
      await driver.waitFor(`return location.hash === '#/menu'`, 60000)
      return
    } catch (e) {
      failedStarts += 1
      if (failedStarts > 3) throw e
      await kill()
    }
  }
}

async function kill() {
  try {
    const pid = execFileSync('pgrep', ['-f', '--', driver.marker], { encoding: 'utf8' }).split('\n')[0]
    execFileSync('kill', ['-9', ...processTree(pid)])
  } catch {
    // Already gone.
  }
  driver.proc.kill()
  for (let i = 0; i < 100 && driver.programRunning(); i++) await sleep(100)
}

const stored = (key) =>
  driver.execute(`return JSON.parse(localStorage.getItem(${JSON.stringify(key)}) ?? 'null')`)
const carriedOut = (n) => service.completionsState().completed[`d${n}`] ?? 0

async function openDocument(n) {
  service.setFixtures({ documentLists: { order: [documentOf(n)] } })
  await driver.execute(`location.hash = '#/menu'`)
  await driver.waitFor(`return !!document.querySelector('[data-type="order"]')`, 30000)
  await driver.execute(`document.querySelector('[data-type="order"]').click()`)
  const card = `[...document.querySelectorAll('[data-test="doc-card"]')].find((c) => c.innerText.includes('${documentOf(n).number}'))`
  await driver.waitFor(`return !!${card}`, 30000)
  await driver.execute(`${card}.click()`)
  await driver.waitFor(
    `return location.hash === '#/documents/d${n}' && !!document.querySelector('[data-test="finish"]') && !document.querySelector('[data-test="loading"]')`,
    30000,
  )
}

const finishLabel = () =>
  driver.execute(`return document.querySelector('[data-test="finish"]')?.innerText.trim() ?? ''`)

/** The worker's scans, put in place as the kept progress, so that a 110-item document takes no minutes of typing. */
async function seedProgress(n) {
  const checked = Object.fromEntries(documents[`d${n}`].map((item) => [item.id, 1]))
  const state = { checked, marks: {}, updatedAt: Date.now() }
  await driver.execute(
    `localStorage.setItem('vn_scan_state:d${n}', ${JSON.stringify(JSON.stringify(state))})`,
  )
}

/** Opens the document and presses the finish button when the screen offers it; false when it shows it finished. */
async function pressFinish(n) {
  const marks = (await stored('vn_completed_docs')) ?? {}
  if (!Object.hasOwn(marks, `d${n}`)) await seedProgress(n)
  await openDocument(n)
  const until = Date.now() + 20000
  for (;;) {
    const label = await finishLabel()
    if (label === FINISHED_LABEL) return false
    const enabled = await driver.execute(`return !document.querySelector('[data-test="finish"]').disabled`)
    if (enabled) break
    if (Date.now() > until)
      throw new Error(`document ${n}: the finish button stayed "${label}" (seed ${SEED})`)
    await sleep(100)
  }
  await driver.execute(`document.querySelector('[data-test="finish"]').click()`)
  return true
}

/** The screen's answer to a finish: back at the list, or queued or unsaved and acknowledged. */
async function finishSettles(n, limitMs = 80000) {
  const until = Date.now() + limitMs
  for (;;) {
    const hash = await driver.execute(`return location.hash`)
    if (hash !== `#/documents/d${n}`) return 'left'
    const acknowledge = await driver.execute(`return !!document.querySelector('[data-test="acknowledge"]')`)
    if (acknowledge) {
      await driver.execute(`document.querySelector('[data-test="acknowledge"]').click()`)
      return 'queued'
    }
    // Not sent and not saved, or refused: the worker presses "Завершить" again.
    const retry = await driver.execute(
      `const e = document.querySelector('[data-test="finish-error"]'); const b = document.querySelector('[data-test="finish-confirm"]'); if (e && b && !b.disabled) { b.click(); return true } return false`,
    )
    if (retry) await sleep(500)
    if (Date.now() > until) return 'still busy'
    await sleep(100)
  }
}

const stats = { kill: 0, drop: 0, never: 0, lost: 0, refinished: 0, lostFinishes: [] }

/** Opens the document from the list's collected ones and reads its finish button. */
async function openFinished(n) {
  service.setFixtures({ documentLists: { order: [documentOf(n)] } })
  await driver.execute(`location.hash = '#/menu'`)
  await driver.waitFor(`return !!document.querySelector('[data-type="order"]')`, 30000)
  await driver.execute(`document.querySelector('[data-type="order"]').click()`)
  await driver.waitFor(`return !!document.querySelector('[data-choice="completed"]')`, 30000)
  await driver.execute(`document.querySelector('[data-choice="completed"]').click()`)
  const card = `[...document.querySelectorAll('[data-test="doc-card"]')].find((c) => c.innerText.includes('${documentOf(n).number}'))`
  await driver.waitFor(`return !!${card}`, 30000)
  await driver.execute(`${card}.click()`)
  await driver.waitFor(
    `return location.hash === '#/documents/d${n}' && !!document.querySelector('[data-test="finish"]') && !document.querySelector('[data-test="loading"]')`,
    30000,
  )
  return driver.execute(`return !document.querySelector('[data-test="finish"]').disabled`)
}

/**
 * After a restart the worker does what the screen says: a document shown as
 * finished is left alone (but a finish button it still offers is pressed),
 * any other is finished again; what is queued goes out by itself.
 */
async function settle(n) {
  const until = Date.now() + 240000
  for (;;) {
    const queue = (await stored('vn_send_queue')) ?? []
    const marks = (await stored('vn_completed_docs')) ?? {}
    const queued = queue.some((e) => e.documentId === `d${n}`)
    if (!queued && Object.hasOwn(marks, `d${n}`)) {
      if (await openFinished(n)) {
        stats.refinished += 1
        await driver.execute(`document.querySelector('[data-test="finish"]').click()`)
        await finishSettles(n)
        continue
      }
      // Shown finished here, queued nowhere: the service must have it.
      if (carriedOut(n) === 0) stats.lostFinishes.push(n)
      return
    }
    if (!queued) {
      stats.refinished += 1
      if (await pressFinish(n)) await finishSettles(n)
      continue
    }
    if (Date.now() > until) throw new Error(`document ${n}: the queue did not empty (seed ${SEED})`)
    await sleep(200)
  }
}

async function cycle(n) {
  const fault = pick(['kill', 'kill', 'drop', 'never', 'lost'])
  stats[fault] += 1
  if (fault === 'never') {
    // Page k of the finish goes unanswered; those before it are taken.
    const k = 1 + Math.floor(random() * pagesOf[n])
    service.script('completeDocument', [
      ...Array(k - 1).fill({ payload: { accepted: true } }),
      { drop: true },
    ])
  }
  if (fault === 'lost') service.completions({ loseReplies: 1 })
  const delayMs = Math.floor(random() * (fault === 'never' || fault === 'lost' ? 20000 : 1500))
  await pressFinish(n)
  await sleep(delayMs)
  if (fault === 'drop') {
    service.disconnect()
    await finishSettles(n)
  }
  await kill()
  service.unscript('completeDocument')
  service.completions({ loseReplies: 0 })
  await start()
  await settle(n)
}

const started = Date.now()
try {
  await start()
  for (let n = 1; n <= CYCLES; n++) await cycle(n)
  // One last restart: nothing comes back to the queue.
  await kill()
  await start()
  const until = Date.now() + 120000
  while (((await stored('vn_send_queue')) ?? []).length > 0) {
    if (Date.now() > until) throw new Error(`the queue did not empty after the last restart (seed ${SEED})`)
    await sleep(200)
  }
} finally {
  if (driver) await kill()
  await home.remove()
}

const state = service.completionsState()
const completedTwice = Object.values(state.completed).filter((count) => count > 1).length
const lost = Array.from({ length: CYCLES }, (_, i) => i + 1).filter(
  (n) => carriedOut(n) === 0 && !stats.lostFinishes.includes(n),
)
const repeats = Object.values(state.repeated).reduce((sum, count) => sum + count, 0)
const receipts = Object.values(state.receipts).reduce((sum, count) => sum + count, 0)
await service.close()
console.log(
  JSON.stringify({
    seed: SEED,
    cycles: CYCLES,
    faults: { kill: stats.kill, drop: stats.drop, neverAnswered: stats.never, answerLost: stats.lost },
    finishedAgainByWorker: stats.refinished,
    failedStarts,
    finishesLost: lost.length + stats.lostFinishes.length,
    completedTwiceUnderDifferentKeys: completedTwice,
    rawRepeats: repeats,
    pagesReceived: receipts,
    minutes: Math.round((Date.now() - started) / 6000) / 10,
  }),
)
if (lost.length + stats.lostFinishes.length > 0 || completedTwice > 0) process.exit(1)
