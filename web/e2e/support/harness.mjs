// What every end-to-end test of the page needs: the page built into a
// private folder, a static server for it, the stand-in service, and
// Chromium with a fake shell bridge. Everything listens on free loopback
// ports and lives in private temporary folders, so files run in parallel.
import { spawn } from 'node:child_process'
import { createReadStream } from 'node:fs'
import { mkdtemp, rm, stat } from 'node:fs/promises'
import { createServer } from 'node:http'
import { tmpdir } from 'node:os'
import { extname, join, normalize, resolve, sep } from 'node:path'
import { setTimeout } from 'node:timers'
import { fileURLToPath } from 'node:url'
import { chromium } from 'playwright-core'
import { startService } from '../../../testing/service/index.js'

const WEB_DIR = resolve(fileURLToPath(import.meta.url), '../../..')
export const CHROMIUM_ARGS = [
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
]
const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.png': 'image/png',
  '.mp3': 'audio/mpeg',
  '.svg': 'image/svg+xml',
}

function run(command, args, cwd) {
  return new Promise((resolvePromise, reject) => {
    const child = spawn(command, args, { cwd, stdio: ['ignore', 'ignore', 'pipe'] })
    let errors = ''
    child.stderr.on('data', (chunk) => (errors += chunk))
    child.on('error', reject)
    child.on('exit', (code) =>
      code === 0 ? resolvePromise() : reject(new Error(`${command} failed: ${errors}`)),
    )
  })
}

// root: the folder of the page's index.html; the application's own by default,
// or a test fixture page that mounts parts of it alone, served under base.
async function buildPage(outDir, root = '.', base = '/') {
  const vite = join(WEB_DIR, 'node_modules', '.bin', 'vite')
  await run(
    vite,
    [
      'build',
      root,
      '--config',
      join(WEB_DIR, 'vite.config.ts'),
      '--base',
      base,
      '--outDir',
      outDir,
      '--emptyOutDir',
      '--logLevel',
      'error',
      '--bypass-lock',
    ],
    WEB_DIR,
  )
}

function serveStatic(root) {
  const server = createServer(async (req, res) => {
    const path = decodeURIComponent(new URL(req.url ?? '/', 'http://x').pathname)
    const file = normalize(join(root, path === '/' ? 'index.html' : path))
    if (!file.startsWith(root + sep)) {
      res.writeHead(403).end()
      return
    }
    try {
      if (!(await stat(file)).isFile()) throw new Error('not a file')
      res.writeHead(200, { 'content-type': TYPES[extname(file)] ?? 'application/octet-stream' })
      createReadStream(file).pipe(res)
    } catch {
      res.writeHead(404).end()
    }
  })
  return new Promise((resolvePromise) =>
    server.listen(0, '127.0.0.1', () =>
      resolvePromise({ server, url: `http://127.0.0.1:${server.address().port}` }),
    ),
  )
}

// Runs in the page before its own scripts: the deployment values, the OS
// values and a bridge answering the shell's plugins from memory.
export function installFakeShell(options) {
  const w = globalThis
  w.__VARNOKET_DEPLOYMENT__ = {
    serviceUrl: options.serviceUrl,
    webHost: options.serviceUrl,
    fileHost: options.serviceUrl,
    labelHost: options.serviceUrl,
  }
  w.__VARNOKET_OS__ = { platform: 'linux', arch: 'x86_64' }
  for (const [key, value] of Object.entries(options.localStorage ?? {})) w.localStorage.setItem(key, value)
  const files = JSON.parse(JSON.stringify(options.stores ?? {}))
  const opened = []
  const calls = []
  w.__fakeShell = { files, calls }
  const sleep = (ms) => new Promise((r) => w.setTimeout(r, ms))
  // The shell's HTTP client, by the page's own fetch: registered, sent, its
  // body refused past its byte limit, or cancelled.
  const requests = []
  w.webkit = {
    messageHandlers: {
      varnoket: {
        async postMessage({ cmd, args }) {
          calls.push(cmd)
          const file = typeof args?.rid === 'number' ? opened[args.rid] : undefined
          const data = file === undefined ? undefined : files[file]
          switch (cmd) {
            case 'plugin:store|load':
              files[args.path] ??= { ...(args.defaults ?? {}) }
              opened.push(args.path)
              return opened.length - 1
            case 'plugin:store|get':
              if (options.slowReads?.[file]) await sleep(options.slowReads[file])
              return { exists: Object.hasOwn(data, args.key), value: data[args.key] ?? null }
            case 'plugin:store|set':
              data[args.key] = args.value
              return null
            case 'plugin:store|has':
              return Object.hasOwn(data, args.key)
            case 'plugin:store|delete': {
              const had = Object.hasOwn(data, args.key)
              delete data[args.key]
              return had
            }
            case 'plugin:store|keys':
              return Object.keys(data)
            case 'plugin:store|save':
            case 'plugin:store|reload':
              return null
            case 'plugin:event|listen':
              return 1
            case 'plugin:event|unlisten':
              return null
            case 'plugin:opener|open_url':
              return null
            case 'plugin:os|hostname':
              return 'test-computer'
            case 'running_translated':
              return false
            case 'plugin:http|fetch':
              requests.push({
                url: args.url,
                maxBytes: args.maxBytes ?? 20 * 1024 * 1024,
                abort: new w.AbortController(),
              })
              return requests.length - 1
            case 'plugin:http|fetch_send': {
              const request = requests[args.rid]
              request.answer = await w.fetch(request.url, { signal: request.abort.signal })
              return {
                status: request.answer.status,
                statusText: request.answer.statusText,
                url: request.url,
              }
            }
            case 'plugin:http|fetch_read_body': {
              const request = requests[args.rid]
              const body = await request.answer.arrayBuffer()
              if (body.byteLength > request.maxBytes)
                throw `the response body is larger than ${request.maxBytes} bytes`
              return body
            }
            case 'plugin:http|fetch_cancel':
              requests[args.rid]?.abort.abort()
              return null
            default:
              throw `not allowed: ${cmd}`
          }
        },
      },
    },
  }
}

/**
 * Starts the servers once per test file. fixtures names folders of
 * e2e/fixtures/ whose pages are built too and served under /fixtures/NAME/.
 */
export async function startHarness({ fixtures = [] } = {}) {
  const temp = await mkdtemp(join(tmpdir(), 'varnoket-e2e-'))
  const outDir = join(temp, 'dist')
  await buildPage(outDir)
  for (const name of fixtures) {
    await buildPage(join(outDir, 'fixtures', name), join('e2e', 'fixtures', name), `/fixtures/${name}/`)
  }
  const page = await serveStatic(outDir)
  const service = await startService({ port: 0 })
  const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: CHROMIUM_ARGS })
  const extraBrowsers = []

  /** Another Chromium with extra switches (a fake camera, say); closed with the harness. */
  async function launchBrowser(args) {
    const extra = await chromium.launch({
      executablePath: '/usr/bin/chromium',
      args: [...CHROMIUM_ARGS, ...args],
    })
    extraBrowsers.push(extra)
    return extra
  }

  /**
   * A fresh browser context (its own storage) showing the page at path;
   * permissions are granted to the page (for example "camera").
   */
  async function open({
    stores = {},
    localStorage = {},
    slowReads = {},
    path = '/#/',
    on = browser,
    permissions = [],
    serviceUrl = service.url,
  } = {}) {
    const context = await on.newContext({ viewport: { width: 1100, height: 800 }, permissions })
    // A click or a fill waits for its element only to end a hang, as the
    // harness's own waits do: a busy computer draws a screen late.
    context.setDefaultTimeout(60000)
    const tab = await context.newPage()
    const consoleLines = []
    tab.on('console', (message) => consoleLines.push(message.text()))
    await tab.addInitScript(installFakeShell, { serviceUrl, stores, localStorage, slowReads })
    await tab.goto(`${page.url}${path}`)
    return { page: tab, context, consoleLines }
  }

  async function close() {
    for (const extra of extraBrowsers) await extra.close()
    await browser.close()
    await service.close()
    await new Promise((r) => page.server.close(r))
    await rm(temp, { recursive: true, force: true })
  }

  return { service, open, launchBrowser, close, temp, pageUrl: page.url }
}

/** An address on this machine where nothing listens: a service that is not there. */
export async function absentServiceUrl() {
  const server = createServer()
  await new Promise((r) => server.listen(0, '127.0.0.1', r))
  const { port } = server.address()
  await new Promise((r) => server.close(r))
  return `http://127.0.0.1:${port}`
}

/** The route part of the page's address. */
export function routeOf(page) {
  return new URL(page.url()).hash.replace(/^#/, '').split('?')[0]
}

/**
 * Waits for the route with the start-up behind it. The router takes the
 * first screen's address before the page is even mounted (the kept records
 * are read first), and the start's own move to "/" comes later still and
 * would undo a route a test sets meanwhile; only the frame the start shows
 * when it has ended says it is behind.
 */
export async function waitForRoute(page, route, timeout = 60000) {
  await page.waitForFunction(
    (want) =>
      globalThis.location.hash.replace(/^#/, '').split('?')[0] === want &&
      globalThis.document.querySelector('.app-root') !== null,
    route,
    { timeout },
  )
}

/** Asks until the check holds; the limit only ends a hang. */
export async function waitUntil(check, what, timeout = 60000) {
  const until = Date.now() + timeout
  while (!(await check())) {
    if (Date.now() > until) throw new Error(`timed out waiting for ${what}`)
    await new Promise((r) => setTimeout(r, 50))
  }
}

/** Waits until the service has received a message of that name; returns every one so far. */
export async function waitForReceived(service, name, timeout = 60000) {
  const until = Date.now() + timeout
  for (;;) {
    const found = service.received().filter((m) => m.c === name)
    if (found.length) return found
    if (Date.now() > until) throw new Error(`no ${name} received`)
    await new Promise((r) => setTimeout(r, 50))
  }
}
