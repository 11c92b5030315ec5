// The real program under Xvfb, side by side with WebKitGTK's MiniBrowser in
// the same run: CPU while idle, the scanner's Enter to the first frame that
// shows the count, memory of a large document (open and after leaving) and
// cold start to first paint. Each figure is printed beside its goal.
//
// BENCH_IDLE_S sets the idle window (60 s by default, as the goal is stated).
import { execFileSync } from 'node:child_process'
import { mkdirSync, readFileSync, readdirSync, writeFileSync } from 'node:fs'
import { createServer } from 'node:http'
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
 * Enter to the first frame after the count changed: the time of the key's
 * event, then the first task after the next animation frame, which runs once
 * that frame has been painted.
 */
const FRAME_PROBE = `
  const out = (globalThis.__scanFrames = [])
  let enterAt = 0
  // On the window, so the time is taken before the page's own capture
  // listener on the document handles the key and repaints.
  window.addEventListener('keydown', (e) => { if (e.key === 'Enter') enterAt = performance.now() }, true)
  const sel = arguments[0]
  let last = document.querySelector(sel)?.textContent
  new MutationObserver(() => {
    const now = document.querySelector(sel)?.textContent
    if (!enterAt || now === last) return
    last = now
    const at = enterAt
    enterAt = 0
    requestAnimationFrame(() => {
      const ch = new MessageChannel()
      ch.port1.onmessage = () => out.push(performance.now() - at)
      ch.port2.postMessage(0)
    })
  }).observe(document.body, { subtree: true, childList: true, characterData: true })
  return true`

async function scanFrames(driver, selector, codes) {
  await driver.execute(FRAME_PROBE, [selector])
  for (let i = 0; i < codes.length; i++) {
    typeCode(codes[i])
    await driver.waitFor(`return globalThis.__scanFrames.length > ${i}`, 20000)
    await sleep(150)
  }
  return driver.execute(`return globalThis.__scanFrames`)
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

async function bareScan() {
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
    return await scanFrames(
      driver,
      '#c',
      Array.from({ length: 30 }, (_, i) => String(4600000000000 + i)),
    )
  } finally {
    await driver.request('DELETE', driver.s('')).catch(() => {})
    driver.proc.kill()
    await home.remove()
  }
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
  let frames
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

    frames = await scanFrames(
      driver,
      '[data-test="feedback"]',
      Array.from({ length: 30 }, (_, i) => String(4600000000000 + 17 * i)),
    )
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

    console.log(
      `CPU while idle (${IDLE_S} s untouched, all processes): document list ${cpuText(listCpu)}, open document ${cpuText(docCpu)}, the same after scanning ${cpuText(scannedCpu)} of one core (goal: at most 1 % in each)`,
    )
    console.log(
      `memory (PSS of the process tree) minus idle on the menu (${fmt(menu.total, 0)} MiB): 50-position document +${fmt(small.total - menu.total, 0)} MiB, 5,000-position document +${fmt(big.total - menu.total, 0)} MiB (goal: at most +57 MiB; private memory ${growth(big, menu)}), after leaving it, on the list ${signed(after.total - before.total, 1)} MiB against the list before it was opened (goal: within 9.5 MiB; private memory ${growth(after, before)}), back on the menu ${signed(afterMenu.total - menu.total)} MiB against the menu before any document (private memory ${growth(afterMenu, menu)})`,
    )
  } finally {
    await driver.stop()
    await home.remove()
  }
  // The bare page after the program has gone, so the keyboard has one window to go to.
  const bare = await bareScan()
  console.log(
    `scan, Enter to the first frame showing the count, 5,000 positions: p50 ${fmt(percentile(frames, 0.5))} ms, p95 ${fmt(percentile(frames, 0.95))} ms; a bare page in MiniBrowser p50 ${fmt(percentile(bare, 0.5))} ms, p95 ${fmt(percentile(bare, 0.95))} ms (goal: p95 at most 40 ms)`,
  )
  await coldStart(`http://127.0.0.1:${dist.address().port}/`)
} finally {
  dist.close()
  await service.close()
}
