// Start-up and exit of the real program: one instance per session bus, and
// the exit statuses.
import { after, before, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { execFileSync, spawn } from 'node:child_process'
import { mkdirSync } from 'node:fs'
import { join } from 'node:path'
import { BIN, privateHome, sleep } from './lib/webdriver.mjs'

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

async function endsWithin(proc, ms) {
  return Promise.race([proc.ended, sleep(ms).then(() => null)])
}

function windowsTitled(title) {
  const tree = execFileSync('xwininfo', ['-root', '-tree'], { encoding: 'utf8' })
  return tree.split('\n').filter((l) => l.includes(`"${title}"`)).length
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

describe('single instance on the session bus', { timeout: 120000 }, () => {
  const home = privateHome()
  let bus, first, env

  before(async () => {
    bus = await startBus()
    env = { ...home.env, DBUS_SESSION_BUS_ADDRESS: bus.address }
    first = start(env)
    for (let i = 0; i < 100 && !nameOwned(bus.address); i++) await sleep(100)
    assert.ok(nameOwned(bus.address), 'the first instance owns the bus name')
  })
  after(async () => {
    await stop(first)
    await stop(bus?.bus)
    await home.remove()
  })

  it('a second start hands over and ends with status 0, without a second window', async () => {
    for (let i = 0; i < 100 && windowsTitled('Варнокет') < 1; i++) await sleep(100)
    assert.equal(windowsTitled('Варнокет'), 1)
    const other = join(home.home, 'elsewhere')
    mkdirSync(other)
    const second = start(env, ['--some', 'arguments', 'ёж'], other)
    assert.deepEqual(await endsWithin(second, 10000), { code: 0, signal: null })
    assert.equal(windowsTitled('Варнокет'), 1)
    assert.equal(first.exitCode, null, 'the first instance keeps running')
    assert.ok(nameOwned(bus.address))
    await stop(second)
  })
})

describe('start-up without protection or display', { timeout: 60000 }, () => {
  it('starts a second instance when there is no session bus', async () => {
    const home = privateHome()
    const a = start(home.env)
    const b = start(home.env)
    try {
      assert.equal(await endsWithin(a, 3000), null)
      assert.equal(await endsWithin(b, 1000), null)
    } finally {
      await stop(a)
      await stop(b)
      await home.remove()
    }
  })

  it('ends with status 101 and one line on standard error when no display can be opened', async () => {
    const home = privateHome()
    const env = { ...home.env }
    delete env.DISPLAY
    delete env.WAYLAND_DISPLAY
    const p = start(env)
    try {
      assert.deepEqual(await endsWithin(p, 10000), { code: 101, signal: null })
      assert.equal(p.stderrText.trim().split('\n').length, 1)
    } finally {
      await stop(p)
      await home.remove()
    }
  })
})
