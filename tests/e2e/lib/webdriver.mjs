// A minimal W3C WebDriver client for WebKitWebDriver driving the real
// program, and helpers to start the program under test in a private home.
import { execFileSync, spawn } from 'node:child_process'
import { mkdtempSync, readFileSync, rmSync } from 'node:fs'
import { createServer } from 'node:net'
import { tmpdir } from 'node:os'
import { join } from 'node:path'

// How much of the program's standard error and of the page's text a failure
// carries: the end of the one, the start of the other.
const SAID_TAIL = 8192
const SHOWN_TAIL = 2000

export const BIN = process.env.VARNOKET_BIN ?? new URL('../../../build/varnoket', import.meta.url).pathname

export function freePort() {
  return new Promise((resolve, reject) => {
    const srv = createServer()
    srv.once('error', reject)
    srv.listen(0, '127.0.0.1', () => {
      const { port } = srv.address()
      srv.close(() => resolve(port))
    })
  })
}

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms))

// How long a wait for the page or the program may last: it only ends a
// hang. The program's own waits are seconds; a busy machine takes over a
// minute to start it.
export const HANG_MS = 120_000

// What WebKitWebDriver answers for a script whose page went away under it,
// as when the page is loaded again.
const UNREAD_WHILE_REPLACED = /Could not parse script result/

/** Asks until the check gives something, which it returns; `what` names it in the failure. */
export async function until(check, what, ms = HANG_MS) {
  const end = Date.now() + ms
  for (;;) {
    const value = await check()
    if (value) return value
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`)
    await sleep(100)
  }
}

/**
 * Reads the script's value until `done` holds for it or it has stopped
 * changing for `quietMs`: a slow machine gets as long as it keeps moving,
 * and the caller then checks what it came to.
 */
export async function untilSettled(driver, script, done, quietMs = 60000) {
  let last
  let since = Date.now()
  for (;;) {
    const value = await driver.poll(script)
    if (value !== undefined && done(value)) return value
    const text = JSON.stringify(value)
    if (text !== last) [last, since] = [text, Date.now()]
    else if (Date.now() - since > quietMs) return value
    await sleep(500)
  }
}

/** A private home folder so runs never share web storage or store files. */
export function privateHome() {
  const home = mkdtempSync(join(tmpdir(), 'varnoket-e2e-'))
  return {
    home,
    env: {
      ...process.env,
      HOME: home,
      XDG_DATA_HOME: join(home, 'data'),
      XDG_CACHE_HOME: join(home, 'cache'),
      XDG_CONFIG_HOME: join(home, 'config'),
      NO_AT_BRIDGE: '1',
      // No session bus unless a test brings its own: GDBus would otherwise
      // autolaunch one per display, and parallel runs would hand over to
      // each other as one single instance.
      DBUS_SESSION_BUS_ADDRESS: `unix:path=${join(home, 'no-bus')}`,
    },
    // The program's web processes may still be writing their caches for a
    // moment after it was told to end.
    remove: async () => {
      for (let i = 0; ; i++) {
        try {
          rmSync(home, { recursive: true, force: true })
          return
        } catch (error) {
          if (i >= 100) throw error
          await sleep(100)
        }
      }
    },
  }
}

export class Driver {
  /** `args` go to the driver itself, after its address. */
  static async start(env, args = []) {
    const port = await freePort()
    const proc = spawn('WebKitWebDriver', [`--port=${port}`, '--host=127.0.0.1', ...args], {
      env,
      stdio: ['ignore', 'ignore', 'pipe'],
    })
    // The program's own standard error comes through the driver's.
    proc.stderrText = ''
    proc.stderr.on('data', (d) => (proc.stderrText += d))
    const base = `http://127.0.0.1:${port}`
    const listening = async () => {
      try {
        return (await fetch(`${base}/status`)).ok
      } catch {
        return false // not listening yet
      }
    }
    try {
      await until(listening, 'WebKitWebDriver to answer')
    } catch (error) {
      proc.kill()
      throw new Error(`WebKitWebDriver did not start: ${proc.stderrText}`, { cause: error })
    }
    return new Driver(proc, base, env.HOME)
  }

  constructor(proc, base, home) {
    this.proc = proc
    // Whose standard error carries the program's: a driver that joined a
    // running program has only its own.
    this.programProc = proc
    this.base = base
    this.session = null
    // Marks this driver's program on its command line, so that a restart
    // can wait for the previous program to be gone.
    this.marker = `--e2e-home=${home}`
  }

  programRunning() {
    try {
      execFileSync('pgrep', ['-f', '--', this.marker], { stdio: 'ignore' })
      return true
    } catch {
      return false
    }
  }

  /** The end of what the program said on standard error, so that a failure names its cause. */
  programSaid() {
    const text = this.programProc.stderrText
    const tail = text.length > SAID_TAIL ? `…${text.slice(-SAID_TAIL)}` : text
    return `the program said on standard error:\n${tail || '(nothing)'}`
  }

  /** What the page shows and what the program said, for a wait that ran out. */
  async whatItShowed() {
    const script = 'return document.body?.innerText ?? null'
    const shown = await this.request('POST', this.s('/execute/sync'), { script, args: [] }, 15000).then(
      (text) => (text && text.length > SHOWN_TAIL ? `${text.slice(0, SHOWN_TAIL)}…` : text),
      (e) => `(could not be read: ${e.message.split('\n')[0]})`,
    )
    return `the page showed:\n${shown}\n${this.programSaid()}`
  }

  // A program that never answers fails the test instead of hanging it; a
  // busy machine takes more than a minute to start one.
  async request(method, path, body, timeoutMs = 180000) {
    const r = await fetch(`${this.base}${path}`, {
      method,
      headers: { 'content-type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
      signal: AbortSignal.timeout(timeoutMs),
    }).catch((e) => {
      // Which command went unanswered: the abort alone does not say, nor
      // does it say why; the page does not answer, the program may.
      throw new Error(`${method} ${path}: ${e.message}\n${this.programSaid()}`, { cause: e })
    })
    const json = await r.json()
    if (!r.ok)
      throw Object.assign(new Error(`${method} ${path}: ${JSON.stringify(json.value)}`), { said: json.value })
    return json.value
  }

  async newSession(args = ['--automation']) {
    const value = await this.request('POST', '/session', {
      capabilities: {
        alwaysMatch: { 'webkitgtk:browserOptions': { binary: BIN, args: [...args, this.marker] } },
      },
    })
    this.session = value.sessionId
    return value
  }

  /**
   * A second session in this driver's program, which is still running: the
   * engine ends the first one when its network process dies, while the page
   * and its window live on. The program listens for automation where the
   * first driver told it to, in its environment; another driver taking over
   * there needs no restart.
   */
  async rejoin() {
    const pid = execFileSync('pgrep', ['-o', '-f', '--', this.marker], { encoding: 'utf8' }).split('\n')[0]
    const address = readFileSync(`/proc/${pid}/environ`, 'utf8')
      .split('\0')
      .find((v) => v.startsWith('WEBKIT_INSPECTOR_SERVER='))
      .slice('WEBKIT_INSPECTOR_SERVER='.length)
    const driver = await Driver.start({ ...process.env }, [`--target=${address}`])
    driver.marker = this.marker
    driver.programProc = this.programProc
    const value = await driver.request('POST', '/session', {
      capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': {} } },
    })
    driver.session = value.sessionId
    return driver
  }

  s(path) {
    return `/session/${this.session}${path}`
  }

  url() {
    return this.request('GET', this.s('/url'))
  }
  title() {
    return this.request('GET', this.s('/title'))
  }
  execute(script, args = []) {
    return this.request('POST', this.s('/execute/sync'), { script, args })
  }
  /** Runs an async function body; its resolved value comes back. */
  executeAsync(body, args = []) {
    const script = `const done = arguments[arguments.length - 1];
      (async (...a) => { ${body} })(...Array.from(arguments).slice(0, -1))
        .then((v) => done({ ok: v }), (e) => done({ err: String(e) }))`
    return this.request('POST', this.s('/execute/async'), { script, args })
  }
  /**
   * The engine's WebDriver answers a screenshot with the next frame it
   * presents, and a page painted directly presents none while nothing on it
   * changes: a dot the eye cannot see blinks for a moment so that one comes.
   */
  async screenshot() {
    await this.execute(`
      const dot = document.body.appendChild(document.createElement('div'))
      dot.style.cssText = 'position:fixed;right:0;bottom:0;width:1px;height:1px;pointer-events:none'
      const end = performance.now() + 3000
      let on = false
      const blink = () => {
        on = !on
        dot.style.background = on ? 'rgba(0,0,0,0.01)' : 'transparent'
        if (performance.now() < end) setTimeout(blink, 50)
        else dot.remove()
      }
      blink()`)
    return this.request('GET', this.s('/screenshot'))
  }
  /**
   * The script's value, or undefined while the page is being replaced: the
   * driver then cannot read what the going page answered, which is "not
   * yet" for a caller that asks again. Any other refusal fails at once.
   */
  async poll(script) {
    try {
      return await this.execute(script)
    } catch (e) {
      if (!UNREAD_WHILE_REPLACED.test(JSON.stringify(e.said ?? null))) throw e
      this.unread = e
      return undefined
    }
  }
  async waitFor(script, timeoutMs = HANG_MS) {
    const end = Date.now() + timeoutMs
    this.unread = null
    for (;;) {
      const v = await this.poll(script)
      if (v) return v
      if (Date.now() > end) {
        const last = this.unread ? `\nlast asked, the driver said: ${this.unread.message}` : ''
        throw new Error(`timed out waiting for: ${script}${last}\n${await this.whatItShowed()}`)
      }
      await sleep(100)
    }
  }
  async endSession() {
    if (this.session) await this.request('DELETE', this.s('')).catch(() => {})
    this.session = null
    for (let i = 0; i < 200 && this.programRunning(); i++) await sleep(100)
  }
  async stop() {
    await this.endSession()
    this.proc.kill()
  }
}

/** Calls the host through the page's bridge as the web application does. */
export function invokeScript(name, args) {
  return `return await window.webkit.messageHandlers.varnoket.postMessage(${JSON.stringify({ cmd: name, args })})`
}
