// Start-up and exit of the real program: one instance per session bus and
// per data folder, what a start that fails says, and the exit statuses.
import { after, before, describe } from 'node:test'
import assert from 'node:assert/strict'
import { execFileSync, spawn } from 'node:child_process'
import { chmodSync, mkdirSync, writeFileSync } from 'node:fs'
import { join } from 'node:path'
import { BIN, HANG_MS, privateHome, sleep, until } from './lib/webdriver.mjs'
import { casesWithin } from './lib/cases.mjs'

const it = casesWithin(300_000)

const IDENTIFIER = 'com.dremholt.varnoket-mobile'

const BUS_NAME = 'com.dremholt.varnoket-mobile.SingleInstance'

function start(env, args = [], cwd = undefined) {
  const proc = spawn(BIN, args, { env, cwd, stdio: ['ignore', 'ignore', 'pipe'] })
  proc.stderrText = ''
  proc.stderr.on('data', (d) => (proc.stderrText += d))
  proc.ended = new Promise((resolve) => proc.on('exit', (code, signal) => resolve({ code, signal })))
  return proc
}

// Ends a process and lets go of its pipes: the program's web processes may
// hold the inherited stderr open for a moment, which would keep this test
// file from ending.
async function stop(proc) {
  if (!proc) return
  if (proc.exitCode === null && proc.signalCode === null) {
    proc.kill()
    if ((await endsWithin(proc, 5000)) === null) proc.kill('SIGKILL')
  }
  proc.stdout?.destroy()
  proc.stderr?.destroy()
  proc.unref()
}

/** How the process ended, or null if it still runs after `ms`. */
async function endsWithin(proc, ms) {
  let timer
  const late = new Promise((resolve) => (timer = setTimeout(resolve, ms, null)))
  try {
    return await Promise.race([proc.ended, late])
  } finally {
    clearTimeout(timer)
  }
}

/** How a process that is to end ended; the limit only ends a hang. */
const howItEnds = (proc) => endsWithin(proc, HANG_MS)

/** The visible windows of one process with this title. */
function windowsOf(proc, title = 'Варнокет') {
  try {
    return execFileSync(
      'xdotool',
      ['search', '--all', '--onlyvisible', '--pid', String(proc.pid), '--name', title],
      {
        encoding: 'utf8',
      },
    )
      .trim()
      .split('\n')
      .filter(Boolean)
  } catch {
    return []
  }
}

/** Waits for the process's message box and closes it as a worker would, with Escape. */
async function closeMessageBox(proc) {
  const [id] = await until(() => windowsOf(proc).length > 0 && windowsOf(proc), 'the message box')
  for (const end = Date.now() + HANG_MS; proc.exitCode === null && Date.now() < end;) {
    try {
      execFileSync('xdotool', ['windowfocus', '--sync', id])
      execFileSync('xdotool', ['key', 'Escape'])
    } catch {
      // gone meanwhile
    }
    if ((await endsWithin(proc, 200)) !== null) break
  }
}

/** Ends with 101 after saying why, on standard error and in a message box. */
async function failsSaying(proc, text) {
  await until(() => proc.stderrText.includes(text), `"${text}" on standard error`)
  await closeMessageBox(proc)
  assert.deepEqual(await howItEnds(proc), { code: 101, signal: null })
}

function windowsTitled(title) {
  // A window that goes away while the tree is read fails the whole reading; read again.
  for (let attempt = 1; ; attempt++) {
    try {
      const tree = execFileSync('xwininfo', ['-root', '-tree'], {
        encoding: 'utf8',
        stdio: ['ignore', 'pipe', 'pipe'],
      })
      return tree.split('\n').filter((l) => l.includes(`"${title}"`)).length
    } catch (error) {
      if (attempt === 5) throw error
    }
  }
}

async function startBus() {
  const bus = spawn('dbus-daemon', ['--session', '--nofork', '--print-address=1'], {
    stdio: ['ignore', 'pipe', 'inherit'],
  })
  const address = await new Promise((resolve) => bus.stdout.once('data', (d) => resolve(String(d).trim())))
  return { bus, address }
}

function nameOwned(address) {
  const out = execFileSync(
    'gdbus',
    [
      'call',
      '--address',
      address,
      '--dest',
      'org.freedesktop.DBus',
      '--object-path',
      '/org/freedesktop/DBus',
      '--method',
      'org.freedesktop.DBus.NameHasOwner',
      BUS_NAME,
    ],
    { encoding: 'utf8' },
  )
  return out.includes('true')
}

describe('single instance on the session bus', () => {
  const home = privateHome()
  let bus, first, env

  before(async () => {
    bus = await startBus()
    env = { ...home.env, DBUS_SESSION_BUS_ADDRESS: bus.address }
    first = start(env)
    await until(() => nameOwned(bus.address), 'the first instance to own the bus name')
  })
  after(async () => {
    await stop(first)
    await stop(bus?.bus)
    await home.remove()
  })

  it('a second start hands over and ends with status 0, without a second window', async () => {
    await until(() => windowsTitled('Варнокет') >= 1, 'the first window')
    assert.equal(windowsTitled('Варнокет'), 1)
    const other = join(home.home, 'elsewhere')
    mkdirSync(other)
    const second = start(env, ['--some', 'arguments', 'ёж'], other)
    assert.deepEqual(await howItEnds(second), { code: 0, signal: null })
    assert.equal(windowsTitled('Варнокет'), 1)
    assert.equal(first.exitCode, null, 'the first instance keeps running')
    assert.ok(nameOwned(bus.address))
    await stop(second)
  })
})

describe('single instance without a session bus', () => {
  it('a second start on the same data folder says so and fails; the first keeps running', async () => {
    const home = privateHome()
    const first = start(home.env)
    let second
    try {
      await until(() => windowsOf(first).length > 0, 'the first window')
      second = start(home.env)
      await failsSaying(second, 'Варнокет уже открыт на этом компьютере')
      assert.equal(first.exitCode, null)
    } finally {
      await stop(second)
      await stop(first)
      await home.remove()
    }
  })

  it('programs on different data folders both run', async () => {
    const a = privateHome()
    const b = privateHome()
    const pa = start(a.env)
    const pb = start(b.env)
    try {
      assert.equal(await endsWithin(pa, 3000), null)
      assert.equal(await endsWithin(pb, 1000), null)
    } finally {
      await stop(pa)
      await stop(pb)
      await a.remove()
      await b.remove()
    }
  })
})

/**
 * A first instance on a private bus, stopped once it owns the name: it holds
 * the name and answers nothing. A second start is made against it and given
 * to `body`.
 */
async function withStoppedFirst(body) {
  const home = privateHome()
  const { bus, address } = await startBus()
  const env = { ...home.env, DBUS_SESSION_BUS_ADDRESS: address }
  const first = start(env)
  let second
  try {
    await until(() => nameOwned(address), 'the bus name')
    first.kill('SIGSTOP')
    second = start(env)
    await body({ first, second, address })
  } finally {
    first.kill('SIGCONT')
    await stop(second)
    await stop(first)
    await stop(bus)
    await home.remove()
  }
}

describe('a first instance that does not answer', () => {
  it('a second start says the hand-over failed and ends with a failure status', async () => {
    await withStoppedFirst(({ second }) => failsSaying(second, 'не отвечает'))
  })
})

// A copy killed or closing still holds the folder and its bus name for a
// moment, longer on a busy computer; a worker who starts the program again
// in that moment gets it, not a refusal.
describe('a start while the copy before is still ending', () => {
  it('without a bus: waits for the folder the ending copy still holds, then runs', async () => {
    const home = privateHome()
    const data = join(home.env.XDG_DATA_HOME, IDENTIFIER)
    mkdirSync(data, { recursive: true })
    // Holds the folder's lock as a killed copy's last moment does.
    const ending = spawn('flock', ['--exclusive', join(data, '.varnoket.lock'), 'sleep', '1.5'], {
      stdio: 'ignore',
    })
    await sleep(200)
    const p = start(home.env)
    try {
      await until(() => windowsOf(p).length > 0, 'the window')
      assert.equal(await endsWithin(p, 1000), null)
      assert.doesNotMatch(p.stderrText, /уже открыт/)
    } finally {
      ending.kill()
      await stop(p)
      await home.remove()
    }
  })

  it('on the bus: a copy killed while a start hands over to it is waited out, and the start runs', async () => {
    // Stopped, the first answers nothing, as a copy being killed does.
    await withStoppedFirst(async ({ first, second, address }) => {
      await sleep(1000)
      first.kill('SIGKILL')
      await until(() => windowsOf(second).length > 0, "the second start's window")
      assert.equal(await endsWithin(second, 1000), null)
      assert.ok(nameOwned(address), 'the start that ran owns the bus name')
      assert.doesNotMatch(second.stderrText, /уже открыт/)
    })
  })
})

describe('start-up failures', () => {
  it('ends with status 101 and one line on standard error when no display can be opened', async () => {
    const home = privateHome()
    const env = { ...home.env }
    delete env.DISPLAY
    delete env.WAYLAND_DISPLAY
    const p = start(env)
    try {
      assert.deepEqual(await howItEnds(p), { code: 101, signal: null })
      assert.equal(p.stderrText.trim().split('\n').length, 1)
    } finally {
      await stop(p)
      await home.remove()
    }
  })

  it('a file where the data folder should be is said in a message box', async () => {
    const home = privateHome()
    mkdirSync(home.env.XDG_DATA_HOME, { recursive: true })
    writeFileSync(join(home.env.XDG_DATA_HOME, IDENTIFIER), 'not a folder')
    const p = start(home.env)
    try {
      await failsSaying(p, join(home.env.XDG_DATA_HOME, IDENTIFIER))
    } finally {
      await stop(p)
      await home.remove()
    }
  })

  it('a read-only data folder is said in Russian, naming the folder', async () => {
    const home = privateHome()
    const data = join(home.env.XDG_DATA_HOME, IDENTIFIER)
    mkdirSync(data, { recursive: true })
    execFileSync('mount', ['--bind', '-o', 'ro', data, data])
    const p = start(home.env)
    try {
      await failsSaying(
        p,
        `Папка данных программы недоступна: ${data} — диск или папка открыты только для чтения.`,
      )
      assert.doesNotMatch(p.stderrText, /cannot|Read-only/)
    } finally {
      await stop(p)
      execFileSync('umount', [data])
      await home.remove()
    }
  })

  it('a cookie jar that cannot be opened does not stop the program: the downloads run without a kept one', async () => {
    const home = privateHome()
    mkdirSync(home.env.XDG_CACHE_HOME, { recursive: true })
    chmodSync(home.env.XDG_CACHE_HOME, 0o500)
    // Root writes into read-only folders: a folder in the jar's place fails for root too.
    mkdirSync(join(home.env.XDG_CACHE_HOME, IDENTIFIER), { recursive: true })
    mkdirSync(join(home.env.XDG_CACHE_HOME, IDENTIFIER, '.cookies'))
    const p = start(home.env)
    try {
      await until(() => windowsOf(p).length > 0, 'the window')
      assert.match(p.stderrText, /without a kept cookie jar/)
      assert.equal(p.exitCode, null)
    } finally {
      await stop(p)
      chmodSync(home.env.XDG_CACHE_HOME, 0o700)
      await home.remove()
    }
  })
})
