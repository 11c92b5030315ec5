// The real program under Xvfb, side by side with WebKitGTK's MiniBrowser in
// the same run: CPU while idle, the scanner's Enter to the first frame that
// shows the count, CPU per code typed fast and at a worker's pace, memory of
// a large document (open and after leaving) and cold start to first paint.
// Each figure is printed beside its goal, and the scanning figures beside
// pages of the bench's own in the program's window: what the keys alone
// cost, and the least a count in the workplace's list can.
//
// BENCH_IDLE_S sets the idle window (60 s by default, as the goal is stated).
import { execFileSync, spawn } from 'node:child_process'
import { mkdirSync, readFileSync, readdirSync, writeFileSync } from 'node:fs'
import { createServer } from 'node:http'
import { cpus } from 'node:os'
import { extname, join } from 'node:path'
import { startService } from '../testing/service/index.js'
import { Driver, privateHome, sleep } from '../tests/e2e/lib/webdriver.mjs'
import { focusWindow, typeCode } from '../tests/e2e/lib/wedge.mjs'

const IDENTIFIER = 'com.dremholt.varnoket-mobile'
const MINIBROWSER = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser'
const IDLE_S = Number(process.env.BENCH_IDLE_S ?? 60)
const LEFT_S = 30
const TICK = Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }))
const DIST = new URL('../web/dist/', import.meta.url).pathname

const percentile = (xs, p) =>
  [...xs].sort((a, b) => a - b)[Math.min(xs.length - 1, Math.floor(xs.length * p))]
const fmt = (x, d = 1) => x.toFixed(d)
// Whole MiB, or tenths where the goal is stated in them.
const signed = (x, d = 0) => `${x >= 0 ? '+' : ''}${fmt(x, d)}`

// ---- the process tree: CPU time and PSS --------------------------------

function parents() {
  const map = new Map()
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8')
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ')
      map.set(Number(name), Number(fields[1]))
    } catch {
      // gone meanwhile
    }
  }
  return map
}

function tree(root) {
  const ppid = parents()
  const out = [root]
  for (let i = 0; i < out.length; i++) for (const [pid, parent] of ppid) if (parent === out[i]) out.push(pid)
  return out
}

/**
 * CPU seconds used so far by the tree's processes, children that ended
 * included: in all, and by kind of process (the program, its web and network
 * processes), so that a window over its goal says where the time went.
 */
function cpuSeconds(pids) {
  const by = { total: 0 }
  for (const pid of pids) {
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, 'utf8')
      const kind = stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')'))
      const f = stat.slice(stat.lastIndexOf(')') + 2).split(' ')
      // utime, stime, cutime, cstime
      const seconds = (Number(f[11]) + Number(f[12]) + Number(f[13]) + Number(f[14])) / TICK
      by[kind] = (by[kind] ?? 0) + seconds
      by.total += seconds
    } catch {
      // gone meanwhile
    }
  }
  return by
}

/**
 * PSS of the tree in MiB (total), and each kind of process's private memory
 * (the program, its web and network processes): PSS also moves when other
 * programs on the machine map the same libraries, private memory does not.
 */
function pssMiB(pids) {
  const by = { total: 0 }
  for (const pid of pids) {
    try {
      const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8')
      const field = (name) => Number(new RegExp(`^${name}:\\s+(\\d+)`, 'm').exec(rollup)?.[1] ?? 0) / 1024
      const kind = readFileSync(`/proc/${pid}/comm`, 'utf8').trim()
      by[kind] = (by[kind] ?? 0) + field('Private_Clean') + field('Private_Dirty')
      by.total += field('Pss')
    } catch {
      // gone meanwhile
    }
  }
  return by
}

const growth = (now, base) =>
  Object.keys(now)
    .filter((k) => k !== 'total')
    .map((k) => `${k} ${now[k] - (base[k] ?? 0) >= 0 ? '+' : ''}${fmt(now[k] - (base[k] ?? 0), 0)}`)
    .join(', ')

function programPid(driver) {
  return Number(execFileSync('pgrep', ['-n', '-f', '--', driver.marker], { encoding: 'utf8' }).trim())
}

/** Percent of one core the tree used over the window, untouched: in all and by kind of process. */
async function idleCpu(root, seconds) {
  const pids = tree(root)
  const t0 = process.hrtime.bigint()
  const c0 = cpuSeconds(pids)
  await sleep(seconds * 1000)
  const c1 = cpuSeconds(pids)
  const wall = Number(process.hrtime.bigint() - t0) / 1e9
  const by = {}
  for (const kind of Object.keys(c1)) by[kind] = ((c1[kind] - (c0[kind] ?? 0)) / wall) * 100
  return by
}

const cpuText = (by) =>
  `${fmt(by.total, 2)} % (${Object.keys(by)
    .filter((k) => k !== 'total')
    .map((k) => `${k} ${fmt(by[k], 2)}`)
    .join(', ')})`

// ---- the program against the stand-in service ---------------------------

function positions(n, prefix) {
  return Array.from({ length: n }, (_, i) => ({
    id: `${prefix}${i}`,
    name: `Товар ${i} с длинным названием, как в каталоге`,
    code: `C${i}`,
    article: `A-${i}`,
    barcodes: [String(4600000000000 + i)],
    quantity: 1 + (i % 5),
  }))
}

/** A signed-in workplace with a new workplace's settings: the scanner in its default mode. */
function prepareHome(service) {
  const home = privateHome()
  Object.assign(home.env, { VARNOKET_SERVICE_URL: service.url, VARNOKET_WEB_HOST: service.url })
  const data = join(home.env.XDG_DATA_HOME, IDENTIFIER)
  mkdirSync(data, { recursive: true })
  writeFileSync(
    join(data, 'credentials.dat'),
    JSON.stringify({ device_jwt: service.issueToken({ sub: 'bench' }) }),
  )
  return home
}

const routeIs = (path) => `return location.hash === '#${path}'`

async function openList(driver) {
  await driver.execute(`document.querySelector('[data-type="order"]').click()`)
  await driver.waitFor(`return document.querySelectorAll('[data-test="doc-card"]').length >= 2`, 60000)
}

async function openDocument(driver, id, total) {
  await driver.execute(
    `[...document.querySelectorAll('[data-test="doc-card"]')].find((c) => c.innerText.includes('№ ${id}')).click()`,
  )
  await driver.waitFor(routeIs(`/documents/${id}`), 30000)
  await driver.waitFor(
    `return document.querySelector('[data-test="progress-line"]')?.textContent?.includes('из ${total}') && !document.querySelector('[data-test="loading"]')`,
    60000,
  )
}

async function leaveDocument(driver) {
  await driver.execute(`history.back()`)
  await driver.waitFor(routeIs('/documents'), 30000)
}

/**
 * Runs f in the first task after the next animation frame, once that frame
 * has been painted. One message channel serves a whole probe: a port with a
 * listener stays in the page for good, and the ports of a channel per code
 * weighed on the program being measured. With 600 of them left in the page,
 * a code at a worker's pace cost the engine's network process 53 ms of CPU
 * instead of 11, and the page's collections paused it longer.
 */
const AFTER_FRAME = `
  const afterFrame = (() => {
    const channel = new MessageChannel()
    const due = []
    channel.port1.onmessage = () => due.shift()()
    return (f) => requestAnimationFrame(() => {
      due.push(f)
      channel.port2.postMessage(0)
    })
  })()`

/**
 * What a scan costs the worker, from the keys as the scanner sends them:
 * the lag of every key (the page's handling time minus the key's own time
 * stamp, which is when the X server delivered it), and the time from the
 * Enter's stamp to the first frame after the count changed (the first task
 * after the next animation frame, which runs once that frame has been
 * painted). Every text the selector showed is kept, so that a code cut in
 * two or never taken can be counted.
 */
const SCAN_PROBE = `${AFTER_FRAME}
  const out = (globalThis.__scans = { frames: [], lags: [], texts: [] })
  let enterAt = 0
  // On the window, so the time is taken before the page's own capture
  // listener on the document handles the key.
  window.addEventListener('keydown', (e) => {
    out.lags.push(performance.now() - e.timeStamp)
    if (e.key === 'Enter') enterAt = e.timeStamp
  }, true)
  const sel = arguments[0]
  let last = document.querySelector(sel)?.textContent
  new MutationObserver(() => {
    const now = document.querySelector(sel)?.textContent
    if (now === last) return
    last = now
    if (now) out.texts.push(now.trim())
    if (!enterAt) return
    const at = enterAt
    enterAt = 0
    afterFrame(() => out.frames.push(performance.now() - at))
  }).observe(document.body, { subtree: true, childList: true, characterData: true })
  return true`

/**
 * Types the codes as a wedge scanner does and waits for each to show
 * (shown(i) is the page's check for the i-th). A code that never shows
 * counts as lost, and the series goes on.
 */
async function scanSeries(driver, selector, codes, shown, pauseMs = FAST_PAUSE_MS) {
  await driver.execute(SCAN_PROBE, [selector])
  let lost = 0
  for (let i = 0; i < codes.length; i++) {
    typeCode(codes[i])
    // Waited for inside the page: asking from outside every tenth of a
    // second would add the automation's own work to the program's CPU.
    const seen = await driver.executeAsync(
      `const end = Date.now() + 25000
      while (!(() => { ${shown(i)} })()) {
        if (Date.now() > end) return false
        await new Promise((r) => setTimeout(r, 20))
      }
      return true`,
    )
    if (!seen.ok) lost++
    await sleep(pauseMs)
  }
  return { ...(await driver.execute(`return globalThis.__scans`)), lost }
}

const scanFigures = ({ frames, lags }) =>
  `Enter to the first frame p50 ${fmt(percentile(frames, 0.5))} ms, p95 ${fmt(percentile(frames, 0.95))} ms; lag per key p50 ${fmt(percentile(lags, 0.5))} ms, p95 ${fmt(percentile(lags, 0.95))} ms`

/** One busy process per core, as another program's work on a shared computer. */
function startLoad() {
  return Array.from({ length: cpus().length }, () =>
    spawn(process.execPath, ['-e', 'for (;;) {}'], { stdio: 'ignore' }),
  )
}

const SCANS = 30
// Between codes typed fast, as a scanner in a practised hand.
const FAST_PAUSE_MS = 150
const PACED_SCANS = 15
const PACED_PAUSE_MS = 1850
const FIRST_CODE = 4600000000000

/**
 * A series of codes of distinct positions of the large document, from the
 * given one on, and the CPU its scans cost the program's processes.
 */
async function programScans(driver, root, from, count = SCANS, pauseMs) {
  const numbers = Array.from({ length: count }, (_, i) => 17 * (from + i))
  const pids = tree(root)
  const c0 = cpuSeconds(pids)
  const series = await scanSeries(
    driver,
    '[data-test="feedback"]',
    numbers.map((n) => String(FIRST_CODE + n)),
    (i) =>
      `return document.querySelector('[data-test="feedback"]')?.textContent?.includes('Товар ${numbers[i]} ')`,
    pauseMs,
  )
  const c1 = cpuSeconds(pids)
  const cpu = {}
  for (const kind of Object.keys(c1)) cpu[kind] = ((c1[kind] - (c0[kind] ?? 0)) * 1000) / count
  // A code cut in two is two codes no position has.
  const pieces = series.texts.filter((t) => t.startsWith('Нет в документе: ')).length
  return { ...series, cpu, pieces }
}

const cpuPerCode = (by) =>
  `${fmt(by.total, 0)} ms (${Object.keys(by)
    .filter((k) => k !== 'total')
    .map((k) => `${k} ${fmt(by[k], 0)}`)
    .join(', ')})`

function printScans(label, ours, bare, floor) {
  console.log(
    `scan at 5,000 positions${label}, ${SCANS} codes typed as a wedge scanner types: ${scanFigures(ours)}; CPU per code ${cpuPerCode(ours.cpu)}; pieces of cut codes ${ours.pieces}, codes never counted ${ours.lost}. A bare page in MiniBrowser: ${scanFigures(bare)}, CPU per code ${fmt(bare.cpu, 0)} ms, lost ${bare.lost}. The program's own window with a page that only counts each Enter: CPU per code ${fmt(floor.cpu, 0)} ms, lag per key p95 ${fmt(percentile(floor.lags, 0.95))} ms (goals: Enter to frame p95 at most the bare page's + 15 ms = ${fmt(percentile(bare.frames, 0.95) + 15)} ms; lag per key p95 at most 2 ms; CPU per code at most the floor's + 40 ms = ${fmt(floor.cpu + 40, 0)} ms; nothing cut or lost)`,
  )
}

/**
 * The engine's collection of what a left screen held comes some seconds
 * after the page's address changed, brought on from a second after it, and
 * made by the page itself sixteen seconds after it where the engine has not.
 * Measured on leaving the large document: the longest pause of the page (a
 * timer's gap) from half a second to twenty seconds after leaving, with the
 * list idle; then a scan typed into the small document opened at once, as
 * that first second ends.
 */
const PAUSE_PROBE = `
  const out = (globalThis.__pauses = [])
  const start = performance.now()
  let last = start
  const tick = () => {
    const now = performance.now()
    if (now - start > 500) out.push(now - last)
    last = now
    if (now - start < 20000) setTimeout(tick, 0)
  }
  setTimeout(tick, 0)`

async function collectionAfterLeaving(driver) {
  const pauses = []
  const scans = []
  for (let run = 0; run < 3; run++) {
    await openDocument(driver, 'big', 5000)
    await sleep(2000)
    await driver.execute(`${PAUSE_PROBE}; history.back()`)
    await driver.waitFor(routeIs('/documents'), 30000)
    await sleep(20500)
    pauses.push(Math.max(...(await driver.execute(`return globalThis.__pauses`))))

    await openDocument(driver, 'big', 5000)
    focusWindow(driver)
    await sleep(2000)
    await leaveDocument(driver)
    await driver.execute(
      `[...document.querySelectorAll('[data-test="doc-card"]')].find((c) => c.innerText.includes('№ small')).click()`,
    )
    const opened = await driver.waitFor(
      `return location.hash === '#/documents/small' && document.querySelector('[data-test="progress-line"]') && performance.now()`,
      30000,
    )
    const since = (await driver.execute(`return performance.now()`)) - opened
    await sleep(Math.max(0, 900 - since))
    const series = await scanSeries(
      driver,
      '[data-test="feedback"]',
      [String(FIRST_CODE + 1 + run)],
      () =>
        `return document.querySelector('[data-test="feedback"]')?.textContent?.includes('Товар ${1 + run} ')`,
    )
    scans.push({ frame: series.frames[0] ?? NaN, lag: Math.max(...series.lags) })
    await leaveDocument(driver)
  }
  console.log(
    `the collection after leaving the 5,000-position document: the page's longest pause ${pauses.map((p) => fmt(p, 0)).join(', ')} ms; a scan typed as its second ends: Enter to the first frame ${scans.map((s) => fmt(s.frame, 0)).join(', ')} ms, longest lag of a key ${scans.map((s) => fmt(s.lag, 0)).join(', ')} ms (goal: pause at most one frame, 16 ms)`,
  )
}

/**
 * The page's pauses while a worker scans in a large document just opened:
 * every gap between a timer's runs in the thirty seconds after the document
 * shows, codes typed at a worker's pace meanwhile, and each code's own work
 * from its first key to the first frame after its count, so that a pause
 * outside it (a collection, a timer of the engine's) is told apart.
 */
const SCANNING_PAUSE_PROBE = `${AFTER_FRAME}
  const out = (globalThis.__scanningPauses = { gaps: [], scans: [] })
  const start = performance.now()
  let last = start
  const tick = () => {
    const now = performance.now()
    out.gaps.push([last, now])
    last = now
    if (now - start < 30000) setTimeout(tick, 0)
    else out.done = true
  }
  setTimeout(tick, 0)
  let scan = null
  window.addEventListener('keydown', (e) => {
    scan ??= [performance.now(), Infinity]
    if (e.key !== 'Enter') return
    const done = scan
    scan = null
    out.scans.push(done)
    setTimeout(() => afterFrame(() => (done[1] = performance.now())))
  }, true)
  return true`

/**
 * Thirty seconds of codes at a worker's pace from the probe's start on: the
 * page's longest pause, and the longest outside the codes' own work.
 */
async function scanningPauses(driver, firstNumber) {
  await driver.execute(SCANNING_PAUSE_PROBE)
  focusWindow(driver)
  for (let i = 0; !(await driver.execute(`return !!globalThis.__scanningPauses.done`)); i++) {
    typeCode(String(FIRST_CODE + 17 * (firstNumber + i)))
    await sleep(PACED_PAUSE_MS)
  }
  const { gaps, scans } = await driver.execute(`return globalThis.__scanningPauses`)
  const length = ([from, to]) => to - from
  const own = ([from, to]) => scans.some(([first, frame]) => from < frame && to > first)
  return {
    longest: Math.max(...gaps.map(length)),
    outside: Math.max(0, ...gaps.filter((g) => !own(g)).map(length)),
  }
}

const pauseFigures = (runs) =>
  `${runs.map((r) => fmt(r.longest, 0)).join(', ')} ms; outside the codes' own work (first key to the frame after the count) ${runs.map((r) => fmt(r.outside, 0)).join(', ')} ms`

async function pausesWhileScanning(driver) {
  const runs = []
  for (let run = 0; run < 3; run++) {
    await openDocument(driver, 'big', 5000)
    runs.push(await scanningPauses(driver, 3 * SCANS + 20 * run))
    await leaveDocument(driver)
    // The left document's collection, before the next opening.
    await sleep(20000)
  }
  console.log(
    `the page's longest pause in the 30 s after the 5,000-position document shows, codes typed at a worker's pace: ${pauseFigures(runs)} (goal: at most one frame, 16 ms)`,
  )
}

// ---- the same page in MiniBrowser --------------------------------------

const TYPES = {
  '.html': 'text/html',
  '.js': 'text/javascript',
  '.css': 'text/css',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
}

function serveDist() {
  const server = createServer((req, res) => {
    const pathname = new URL(req.url, 'http://x').pathname
    const path = pathname === '/' ? '/index.html' : pathname
    try {
      const body = readFileSync(join(DIST, path))
      res.writeHead(200, { 'content-type': TYPES[extname(path)] ?? 'application/octet-stream' })
      res.end(body)
    } catch {
      res.writeHead(404).end()
    }
  })
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)))
}

const BARE_PAGE = `data:text/html,<input autofocus id=f><div id=c>0</div><script>
  f.addEventListener('keydown', (e) => { if (e.key === 'Enter') { c.textContent = Number(c.textContent) + 1; f.value = '' } })
</script>`

Driver.prototype.newSessionWith = async function (binary, args) {
  const value = await this.request('POST', '/session', {
    capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary, args } } },
  })
  this.session = value.sessionId
  return value
}

const FIRST_PAINT = `const p = performance.getEntriesByType('paint').find((e) => e.name === 'first-paint' || e.name === 'first-contentful-paint');
  return p ? performance.timeOrigin + p.startTime : 0`

async function coldStart(url) {
  const RUNS = 5
  const ours = []
  const theirs = []
  for (let i = 0; i < RUNS; i++) {
    {
      const home = privateHome()
      const driver = await Driver.start(home.env)
      try {
        const t0 = Date.now()
        await driver.newSession()
        ours.push((await driver.waitFor(FIRST_PAINT, 30000)) - t0)
      } finally {
        await driver.stop()
        await home.remove()
      }
    }
    {
      const home = privateHome()
      const driver = await Driver.start(home.env)
      try {
        const t0 = Date.now()
        await driver.newSessionWith(MINIBROWSER, ['--automation'])
        await driver.request('POST', driver.s('/url'), { url })
        theirs.push((await driver.waitFor(FIRST_PAINT, 30000)) - t0)
      } finally {
        await driver.request('DELETE', driver.s('')).catch(() => {})
        driver.proc.kill()
        await home.remove()
      }
    }
  }
  const ratios = ours.map((o, i) => o / theirs[i])
  const median = (xs) => percentile(xs, 0.5)
  console.log(
    `cold start to first paint: program ${fmt(median(ours), 0)} ms, MiniBrowser ${fmt(median(theirs), 0)} ms, ratio ${fmt(median(ratios), 2)} (${ratios.map((r) => fmt(r, 2)).join(', ')}) (goal: ratio at most 0.55)`,
  )
}

/** The same series of codes typed into a bare page in MiniBrowser. */
async function bareScan(count) {
  const home = privateHome()
  const driver = await Driver.start(home.env)
  try {
    await driver.newSessionWith(MINIBROWSER, ['--automation'])
    await driver.request('POST', driver.s('/url'), { url: BARE_PAGE })
    await driver.waitFor(`return document.activeElement?.id === 'f'`)
    const id = execFileSync(
      'xdotool',
      ['search', '--sync', '--onlyvisible', '--pid', String(programPidOf(MINIBROWSER)), '--name', '.'],
      {
        encoding: 'utf8',
      },
    )
      .trim()
      .split('\n')[0]
    execFileSync('xdotool', ['windowfocus', '--sync', id])
    // MiniBrowser's own address field may hold the keyboard: a click puts it in the page.
    execFileSync('xdotool', ['mousemove', '--window', id, '200', '300', 'click', '1'])
    await driver.execute(`document.getElementById('f').focus()`)
    const pids = tree(programPidOf(MINIBROWSER))
    const c0 = cpuSeconds(pids)
    const series = await scanSeries(
      driver,
      '#c',
      Array.from({ length: count }, (_, i) => String(4600000000000 + i)),
      (i) => `return Number(document.querySelector('#c').textContent) > ${i}`,
    )
    // The engine's own floor: what showing a typed code costs it with no application around.
    const cpu = ((cpuSeconds(pids).total - c0.total) * 1000) / count
    return { ...series, cpu }
  } finally {
    await driver.request('DELETE', driver.s('')).catch(() => {})
    driver.proc.kill()
    await home.remove()
  }
}

/**
 * A page of the bench's own in the program's window, in place of the
 * program's page, its read-only field "f" taking the keys as the program's
 * scanner field does. run(driver, pids) measures it.
 */
async function inProgramWindow(service, page, run) {
  const home = prepareHome(service)
  const driver = await Driver.start(home.env)
  try {
    await driver.newSession()
    await driver.waitFor(routeIs('/menu'), 60000)
    await driver.execute(`document.open(); document.write(arguments[0]); document.close(); return true`, [
      page,
    ])
    focusWindow(driver)
    await driver.execute(`document.getElementById('f').focus()`)
    await sleep(1000)
    return await run(driver, tree(programPid(driver)))
  } finally {
    await driver.stop()
    await home.remove()
  }
}

// Read-only, as the program's own scanner field: a focused editable field
// blinks its caret, which cost the floor 16-18 ms a code at a worker's pace
// and the program does not pay.
const KEYS_FIELD = `<input id=f readonly style="position:absolute;opacity:0;width:1px;height:1px">`

/**
 * The floor under CPU per code: the same series typed into the program's
 * own window, its page replaced by one that draws nothing per key and only
 * counts each Enter. What keys cost the window, the engine and their
 * messages on this computer, with no application behind them.
 */
function hostFloorScan(service, count, pauseMs) {
  const page = `${KEYS_FIELD}<div id=c>0</div><script>
    f.addEventListener('keydown', (e) => { if (e.key === 'Enter') c.textContent = Number(c.textContent) + 1; e.preventDefault() })
  </script>`
  return inProgramWindow(service, page, async (driver, pids) => {
    const c0 = cpuSeconds(pids)
    const series = await scanSeries(
      driver,
      '#c',
      Array.from({ length: count }, (_, i) => String(FIRST_CODE + i)),
      (i) => `return Number(document.querySelector('#c').textContent) > ${i}`,
      pauseMs,
    )
    return { ...series, cpu: ((cpuSeconds(pids).total - c0.total) * 1000) / count }
  })
}

/**
 * The workplace's list as a worker's codes find it, taken as the given code's
 * notice shows: the list's place and size in the window, a row's height and
 * one row as drawn, the notice and the progress line, and the page's style
 * rules.
 */
async function workplaceLook(driver, code) {
  typeCode(code)
  await driver.waitFor(`return !!document.querySelector('[data-test="feedback"]')`, 20000)
  return driver.execute(`
    const box = (e) => { const r = e.getBoundingClientRect(); return { left: r.left, top: r.top, width: r.width, height: r.height } }
    const row = document.querySelector('[data-test="product-row"]')
    const item = row.closest('.fixed-row-list__space > div > div')
    const notice = document.querySelector('[data-test="feedback"]')
    const progress = document.querySelector('[data-test="progress-line"]')
    return {
      css: [...document.styleSheets].flatMap((s) => [...s.cssRules].map((r) => r.cssText)).join('\\n'),
      list: box(row.closest('.fixed-row-list')),
      itemSize: item.offsetHeight,
      item: item.outerHTML,
      notice: { box: box(notice), html: notice.outerHTML },
      progress: { box: box(progress), html: progress.outerHTML },
    }`)
}

// As long as the workplace's notice of a code shows.
const NOTICE_MS = 2000

// The least list view's rows, as many as the large document's positions.
const ROWS = 5000

// The workplace's sound engine rests this long after a sound; its counts are
// kept once per burst of this length.
const ENGINE_REST_MS = 200
const SAVE_BURST_MS = 50

/**
 * The least a count costs in the workplace's list view, in the program's
 * window: a page that only shows the notice for its time and changes the
 * progress line and, a frame later as the workplace does, jumps its list, of
 * the workplace's place, size, rows and style, far down to the code's row,
 * the rows in view drawn anew. What following each code in the list costs
 * on this computer before any of the application's own work.
 * With `counts`, it also does what every count must besides: the count's
 * sound, through an engine woken at the code's first key and resting a
 * moment after it, and the counts kept after each burst in localStorage
 * and, durably, in IndexedDB.
 */
function listFloor(
  service,
  look,
  { counts = false, count = PACED_SCANS, pauseMs = PACED_PAUSE_MS, pauseRuns = 0 } = {},
) {
  // The workplace's engine at its rate: woken by any key, a sound of the
  // right length at the count, rest a moment after.
  const sounding = `const engine = new AudioContext({ sampleRate: 22050 })
      const sounds = {}
      for (const name of ['success', 'checked'])
        fetch('/assets/sounds/' + name + 'Sound.mp3').then((a) => a.arrayBuffer()).then((b) => engine.decodeAudioData(b)).then((b) => (sounds[name] = b))
      engine.suspend()
      let rest
      let restAt = 0
      const awake = (ms) => {
        const at = Date.now() + ms
        if (rest !== undefined) {
          if (at <= restAt) return
          clearTimeout(rest)
        }
        restAt = at
        rest = setTimeout(() => { rest = undefined; engine.suspend() }, ms)
      }
      addEventListener('keydown', () => { awake(${ENGINE_REST_MS}); if (engine.state === 'suspended') engine.resume() }, true)
      const sound = (name) => {
        awake(sounds[name].duration * 1000 + ${ENGINE_REST_MS})
        const source = engine.createBufferSource()
        const gain = engine.createGain()
        source.buffer = sounds[name]
        source.connect(gain).connect(engine.destination)
        source.start()
      }
      const kept = {}
      let db
      const opening = indexedDB.open('least', 1)
      opening.onupgradeneeded = () => opening.result.createObjectStore('kept')
      opening.onsuccess = () => (db = opening.result)
      let saving
      const keep = () => {
        saving = undefined
        const text = JSON.stringify({ checked: kept, marks: {}, updatedAt: Date.now() })
        localStorage.setItem('least', text)
        db.transaction('kept', 'readwrite').objectStore('kept').put(text, 'least')
      }`
  const counting = `kept['p' + at] = (kept['p' + at] ?? 0) + 1
        sound(at % 5 === 0 ? 'success' : 'checked')
        saving ??= setTimeout(keep, ${SAVE_BURST_MS})`
  const placed = ({ left, top, width, height }) =>
    `position:absolute;margin:0;left:${left}px;top:${top}px;width:${width}px;height:${height}px`
  const page = `<style>${look.css}</style>${KEYS_FIELD}
    <div id=n hidden style="${placed(look.notice.box)}">${look.notice.html}</div>
    <div id=p style="${placed(look.progress.box)}">${look.progress.html}</div>
    <div id=l style="${placed(look.list)};overflow-y:auto"><div style="position:relative;height:${ROWS * look.itemSize}px"><div id=r></div></div></div>
    <template id=t>${look.item}</template><script>
      const shown = Math.ceil(l.clientHeight / ${look.itemSize}) + 1
      const texts = (e) => { const w = document.createTreeWalker(e, NodeFilter.SHOW_TEXT); const out = []; while (w.nextNode()) out.push(w.currentNode); return out }
      // Every number in view takes the new one, as a row of another position or a new count would.
      const numbered = (e, k) => {
        const numbers = texts(e).filter((t) => /\\d/.test(t.data))
        for (const t of numbers) t.data = t.data.replace(/\\d+/, String(k))
        if (numbers.length === 0) e.textContent = String(k)
        return e
      }
      const jump = (at) => {
        l.scrollTop = at * ${look.itemSize}
        r.style.transform = 'translateY(' + at * ${look.itemSize} + 'px)'
        r.replaceChildren(...Array.from({ length: shown }, (_, k) => numbered(t.content.firstElementChild.cloneNode(true), at + k)))
      }
      let count = 0
      let hide
      jump(0)
      ${counts ? sounding : ''}
      f.addEventListener('keydown', (e) => {
        e.preventDefault()
        if (e.key !== 'Enter') return
        count++
        const at = (count * 997) % (${ROWS} - shown)
        numbered(n, at)
        n.dataset.count = count
        n.hidden = false
        clearTimeout(hide)
        hide = setTimeout(() => (n.hidden = true), ${NOTICE_MS})
        numbered(p, count)
        ${counts ? counting : ''}
        requestAnimationFrame(() => setTimeout(() => jump(at)))
      })
    </script>`
  return inProgramWindow(service, page, async (driver, pids) => {
    const c0 = cpuSeconds(pids)
    await scanSeries(
      driver,
      '#n',
      Array.from({ length: count }, (_, i) => String(FIRST_CODE + i)),
      (i) => `return Number(document.querySelector('#n').dataset.count) > ${i}`,
      pauseMs,
    )
    const cpu = ((cpuSeconds(pids).total - c0.total) * 1000) / count
    const runs = []
    for (let run = 0; run < pauseRuns; run++) runs.push(await scanningPauses(driver, 0))
    return { cpu, runs }
  })
}

function programPidOf(binary) {
  return Number(execFileSync('pgrep', ['-n', '-f', '--', binary], { encoding: 'utf8' }).trim())
}

// ---- the run ----------------------------------------------------------

const service = await startService({ port: 0 })
const dist = await serveDist()
try {
  service.setFixtures({
    pageSize: 1000,
    documentLists: {
      order: [
        { id: 'big', type: 'order', number: 'big', date: '2026-01-10T09:00:00', status: 'pending' },
        { id: 'small', type: 'order', number: 'small', date: '2026-01-10T09:00:00', status: 'pending' },
      ],
    },
    documents: { big: positions(5000, 'b'), small: positions(50, 's') },
  })
  const home = prepareHome(service)
  let quiet
  let loaded
  let paced
  let look
  const driver = await Driver.start(home.env)
  try {
    await driver.newSession()
    await driver.waitFor(routeIs('/menu'), 60000)
    const root = programPid(driver)
    await sleep(3000)
    const menu = pssMiB(tree(root))

    await openList(driver)
    await sleep(2000)
    const listCpu = await idleCpu(root, IDLE_S)

    await openDocument(driver, 'small', 50)
    focusWindow(driver)
    await sleep(2000)
    const small = pssMiB(tree(root))
    // The day's first scan starts what stays for the program's life, the
    // sound engine: the large document below is measured against a list the
    // worker has already scanned from, so its figure is what it leaves.
    typeCode('4600000000000')
    await driver.waitFor(
      `return document.querySelector('[data-test="feedback"]')?.textContent?.includes('Товар 0 ')`,
      20000,
    )
    await leaveDocument(driver)
    // As long as after the large one below, so both lists are measured alike.
    await sleep(LEFT_S * 1000)
    const before = pssMiB(tree(root))

    await openDocument(driver, 'big', 5000)
    focusWindow(driver)
    await sleep(2000)
    const docCpu = await idleCpu(root, IDLE_S)
    const big = pssMiB(tree(root))

    quiet = await programScans(driver, root, 0)
    const load = startLoad()
    try {
      loaded = await programScans(driver, root, SCANS)
    } finally {
      for (const busy of load) busy.kill()
    }
    // As the worker leaves it between scans: the beeps' engine has been started.
    await sleep(2000)
    const scannedCpu = await idleCpu(root, IDLE_S)

    await leaveDocument(driver)
    // Long enough for the engine's collections after leaving.
    await sleep(LEFT_S * 1000)
    const after = pssMiB(tree(root))
    await driver.execute(`history.back()`)
    await driver.waitFor(routeIs('/menu'), 30000)
    await sleep(LEFT_S * 1000)
    const afterMenu = pssMiB(tree(root))
    await openList(driver)
    await collectionAfterLeaving(driver)
    await pausesWhileScanning(driver)

    // A worker scans a code every second or two, not as fast as the series above.
    await openDocument(driver, 'big', 5000)
    focusWindow(driver)
    await sleep(2000)
    paced = await programScans(driver, root, 2 * SCANS, PACED_SCANS, PACED_PAUSE_MS)
    look = await workplaceLook(driver, String(FIRST_CODE + 17 * (2 * SCANS + PACED_SCANS)))
    // The service away: the workplace goes on, under the offline banner.
    service.setOffline(true)
    await driver.waitFor(`return !!document.querySelector('[data-test="offline-banner"]')`, 30000)
    await sleep(2000)
    const offlineCpu = await idleCpu(root, IDLE_S)
    service.setOffline(false)
    await driver.waitFor(`return !document.querySelector('[data-test="offline-banner"]')`, 60000)
    await leaveDocument(driver)
    console.log(
      `CPU while idle (${IDLE_S} s untouched, all processes): document list ${cpuText(listCpu)}, open document ${cpuText(docCpu)}, the same after scanning ${cpuText(scannedCpu)} of one core (goal: at most 1 % in each)`,
    )
    console.log(
      `CPU while idle with the service away (the open document under the offline banner, ${IDLE_S} s): ${cpuText(offlineCpu)} of one core`,
    )
    console.log(
      `memory (PSS of the process tree) minus idle on the menu (${fmt(menu.total, 0)} MiB): 50-position document +${fmt(small.total - menu.total, 0)} MiB, 5,000-position document +${fmt(big.total - menu.total, 0)} MiB (goal: at most +57 MiB; private memory ${growth(big, menu)}), after leaving it, on the list ${signed(after.total - before.total, 1)} MiB against the list before it was opened (goal: within 9.5 MiB; private memory ${growth(after, before)}), back on the menu ${signed(afterMenu.total - menu.total)} MiB against the menu before any document (private memory ${growth(afterMenu, menu)})`,
    )
  } finally {
    await driver.stop()
    await home.remove()
  }
  // The bare page after the program has gone, so the keyboard has one window to go to.
  const fastFloor = await hostFloorScan(service, SCANS)
  printScans('', quiet, await bareScan(SCANS), fastFloor)
  const pacedFloor = await hostFloorScan(service, PACED_SCANS, PACED_PAUSE_MS)
  console.log(
    `scan at 5,000 positions at a worker's pace, ${PACED_SCANS} codes a little over 2 s apart: ${scanFigures(paced)}; CPU per code ${cpuPerCode(paced.cpu)}; pieces of cut codes ${paced.pieces}, codes never counted ${paced.lost}. The program's own window with a page that only counts each Enter, at the same pace: CPU per code ${fmt(pacedFloor.cpu, 0)} ms (goals: lag per key p95 at most 2 ms; CPU per code at most the floor's + 40 ms = ${fmt(pacedFloor.cpu + 40, 0)} ms; nothing cut or lost)`,
  )
  const least = await listFloor(service, look, { pauseRuns: 3 })
  console.log(
    `the least the list view can cost: the program's own window with a page that only shows the notice and changes the progress line and, a frame later, jumps a list of the workplace's place, size, rows and style far down to the code's row, codes at a worker's pace: CPU per code ${fmt(least.cpu, 0)} ms (the floor's + ${fmt(least.cpu - pacedFloor.cpu, 0)} ms); its longest pause in 30 s of codes ${pauseFigures(least.runs)}`,
  )
  const leastCount = await listFloor(service, look, { counts: true })
  const leastCountFast = await listFloor(service, look, {
    counts: true,
    count: SCANS,
    pauseMs: FAST_PAUSE_MS,
  })
  console.log(
    `the least a count can cost: the same page also sounding each count through an engine woken at the code's first key and resting ${ENGINE_REST_MS} ms after, and keeping the counts after each ${SAVE_BURST_MS} ms burst in localStorage and IndexedDB, as every count must: CPU per code at a worker's pace ${fmt(leastCount.cpu, 0)} ms (the floor's + ${fmt(leastCount.cpu - pacedFloor.cpu, 0)} ms), typed fast ${fmt(leastCountFast.cpu, 0)} ms (the floor's + ${fmt(leastCountFast.cpu - fastFloor.cpu, 0)} ms)`,
  )
  const load = startLoad()
  try {
    const floor = await hostFloorScan(service, SCANS)
    // On a computer already busy with other work, MiniBrowser may not even
    // start beside the load: the program's figures are printed all the same.
    const bare = await bareScan(SCANS).catch((error) => {
      console.log(`the bare page beside the load: ${error.message}`)
      return { frames: [NaN], lags: [NaN], lost: NaN, cpu: NaN }
    })
    printScans(` beside ${load.length} busy processes`, loaded, bare, floor)
  } finally {
    for (const busy of load) busy.kill()
  }
  await coldStart(`http://127.0.0.1:${dist.address().port}/`)
} finally {
  dist.close()
  await service.close()
}
