// Faults on the road of a finished document, in the real program against the
// stand-in: documents of 1 to 3 pages are finished, and at a random moment
// the program is killed (kill -9), the connection drops, or the stand-in
// withholds an answer (a page never answered, or a final page carried out
// with its answer lost). Some finishes are kept in the send queue first and
// the program is killed while the queue sends them again, after a restart or
// a reconnect; some are killed a second time after the restart, before the
// queue could send; some are cut between pages, by a drop or a kill after
// page k of n; in some the service takes a page and never answers it while
// the connection stays up. Then the program starts again and the worker does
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
import { Driver, privateHome, sleep, until } from '../tests/e2e/lib/webdriver.mjs'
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

// The faults a cycle may get, a plain kill twice as likely as any other.
const FAULTS = ['kill', 'kill', 'drop', 'never', 'lost', 'resend', 'second kill', 'cut', 'unanswered']

const faultOf = {}
const pagesOf = {}
const documents = {}
for (let n = 1; n <= CYCLES; n++) {
  faultOf[n] = pick(FAULTS)
  // A cut between pages needs two pages at least.
  pagesOf[n] = faultOf[n] === 'cut' ? 2 + Math.floor(random() * 2) : 1 + Math.floor(random() * 3)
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
  // A killed program holds its data folder until the kernel has torn it
  // down, seconds on a busy computer; the next start would find it taken.
  await until(
    () => !driver.programRunning() && folderFree(),
    'the killed program to let go of its data folder',
  )
}

const folderFree = () => {
  try {
    execFileSync('flock', ['-n', join(data, '.varnoket.lock'), 'true'])
    return true
  } catch {
    return false
  }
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

/**
 * Opens the document and presses the finish button when the screen offers it
 * (`beforePress` runs just before); false when it shows it finished.
 */
async function pressFinish(n, beforePress = async () => {}) {
  const marks = (await stored('vn_completed_docs')) ?? {}
  if (!Object.hasOwn(marks, `d${n}`)) await seedProgress(n)
  await openDocument(n)
  const until = Date.now() + 120000
  for (;;) {
    const label = await finishLabel()
    if (label === FINISHED_LABEL) return false
    const enabled = await driver.execute(`return !document.querySelector('[data-test="finish"]').disabled`)
    if (enabled) break
    if (Date.now() > until)
      throw new Error(`document ${n}: the finish button stayed "${label}" (seed ${SEED})`)
    await sleep(100)
  }
  await beforePress()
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

const stats = { refinished: 0, lostFinishes: [] }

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

const received = (n) => service.completionsState().receipts[`d${n}`] ?? 0

/** Resolves once the service has received `count` completion pages of the document in all. */
async function pagesReceived(n, count, what) {
  const until = Date.now() + 120000
  while (received(n) < count) {
    if (Date.now() > until) throw new Error(`${what} never reached the service`)
    await sleep(5)
  }
}

/**
 * The program started without waiting for it to come up, so that it can be
 * killed at any moment of its start; `session` settles once the driver gave
 * up on it or it came up.
 */
async function launch() {
  driver = await Driver.start(home.env)
  return { session: driver.newSession().catch(() => {}) }
}

/** The finish is kept in the send queue: the service is unreachable when it is made. */
async function finishQueued(n) {
  await pressFinish(n, async () => service.setOffline(true))
  const shown = await finishSettles(n)
  if (shown !== 'queued') throw new Error(`a finish made offline ended "${shown}", not queued`)
}

/**
 * A finish kept in the queue goes again, after a restart or a reconnect, and
 * the program is killed while it goes: its pages answered slowly, the last
 * one now and then carried out with its answer lost.
 */
async function killInResend(n) {
  const road = pick(['restart', 'reconnect'])
  const lostAnswer = random() < 0.4
  const delayMs = Math.floor(random() * 400 * (pagesOf[n] + 1))
  await finishQueued(n)
  const before = received(n)
  service.timeAnswers('completeDocument', Array(pagesOf[n]).fill({ delayMs: 300 }))
  if (lostAnswer) service.completions({ loseReplies: 1 })
  let starting = null
  if (road === 'restart') {
    await kill()
    service.setOffline(false)
    starting = await launch()
  } else {
    service.setOffline(false)
  }
  await pagesReceived(n, before + 1, `the queued finish sent again after a ${road}`)
  await sleep(delayMs)
  await kill()
  await starting?.session
  return `sent again after a ${road}, ${lostAnswer ? 'its answer lost, ' : ''}killed ${delayMs} ms after its first page`
}

/** Killed while finishing, started again with the service unreachable, and killed again before any send. */
async function secondKill(n) {
  const firstMs = Math.floor(random() * 1500)
  const secondMs = Math.floor(random() * 8000)
  await pressFinish(n)
  await sleep(firstMs)
  await kill()
  service.setOffline(true)
  const before = received(n)
  const { session } = await launch()
  await sleep(secondMs)
  await kill()
  await session
  if (received(n) !== before) throw new Error('a page went out while the service was unreachable')
  service.setOffline(false)
  return `killed ${firstMs} ms after finishing, again ${secondMs} ms into the restart`
}

/** The connection breaks once page k is answered; the program is killed then, or goes on by itself. */
async function cutBetweenPages(n) {
  const k = 1 + Math.floor(random() * (pagesOf[n] - 1))
  const how = pick(['drop', 'kill'])
  const delayMs = Math.floor(random() * 500)
  service.timeAnswers('completeDocument', [...Array(k - 1).fill({}), { closeAfter: true }])
  const before = received(n)
  await pressFinish(n)
  if (how === 'drop') {
    await finishSettles(n)
    return `cut after page ${k} of ${pagesOf[n]} by a drop`
  }
  await pagesReceived(n, before + k, `page ${k}`)
  await sleep(delayMs)
  await kill()
  return `cut after page ${k} of ${pagesOf[n]} by a drop, killed ${delayMs} ms later`
}

/** The service takes page k and never answers it; the connection stays up, so the page's own wait runs out. */
async function pageUnanswered(n) {
  const k = 1 + Math.floor(random() * pagesOf[n])
  service.timeAnswers('completeDocument', [...Array(k - 1).fill({}), { withhold: true }])
  await pressFinish(n)
  await finishSettles(n)
  return `page ${k} of ${pagesOf[n]} never answered`
}

/** The old faults: a kill, a drop, a page never taken, or a final page carried out with its answer lost. */
async function cutOnce(n, fault) {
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
  return `${delayMs} ms after finishing`
}

const FAULT_RUNS = {
  resend: killInResend,
  'second kill': secondKill,
  cut: cutBetweenPages,
  unanswered: pageUnanswered,
}

const doneBy = {}

async function cycle(n) {
  const fault = faultOf[n]
  let what = ''
  try {
    what = await (FAULT_RUNS[fault] ?? ((d) => cutOnce(d, fault)))(n)
    service.unscript('completeDocument')
    service.completions({ loseReplies: 0 })
    service.setOffline(false)
    if (!driver.programRunning()) await start()
    await settle(n)
  } catch (e) {
    // What the program said names a start that hung apart from a finish that stayed put.
    throw new Error(
      `seed ${SEED}, cycle ${n}, fault ${fault}${what ? ` (${what})` : ''}: ${e.message}\n${driver?.programSaid()}`,
      { cause: e },
    )
  }
  doneBy[n] = `${fault}${what ? ` (${what})` : ''}`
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
const doubled = Object.entries(state.completed)
  .filter(([, count]) => count > 1)
  .map(([id]) => Number(id.slice(1)))
const lost = Array.from({ length: CYCLES }, (_, i) => i + 1).filter(
  (n) => carriedOut(n) === 0 && !stats.lostFinishes.includes(n),
)
const repeats = Object.values(state.repeated).reduce((sum, count) => sum + count, 0)
const receipts = Object.values(state.receipts).reduce((sum, count) => sum + count, 0)
const faults = {}
for (const fault of Object.values(faultOf)) faults[fault] = (faults[fault] ?? 0) + 1
const named = (cycles) => cycles.map((n) => `cycle ${n}: ${doneBy[n] ?? faultOf[n]}`)
await service.close()
console.log(
  JSON.stringify({
    seed: SEED,
    cycles: CYCLES,
    faults,
    finishedAgainByWorker: stats.refinished,
    failedStarts,
    finishesLost: lost.length + stats.lostFinishes.length,
    completedTwiceUnderDifferentKeys: doubled.length,
    rawRepeats: repeats,
    pagesReceived: receipts,
    minutes: Math.round((Date.now() - started) / 6000) / 10,
  }),
)
if (lost.length + stats.lostFinishes.length > 0 || doubled.length > 0) {
  console.error(
    `seed ${SEED}: lost ${JSON.stringify(named([...lost, ...stats.lostFinishes]))}, completed twice ${JSON.stringify(named(doubled))}`,
  )
  process.exit(1)
}
