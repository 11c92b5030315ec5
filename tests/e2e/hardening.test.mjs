// The real program under Xvfb against what a hostile page, service or local
// user could do: a burst of bridge calls at start, the engine's own
// downloads, deeply nested values, a huge label and a flood of certificate
// requests. The program answers each correctly and keeps running.
import { after, before, describe } from 'node:test'
import assert from 'node:assert/strict'
import { execFileSync } from 'node:child_process'
import { mkdirSync, readFileSync, readdirSync, symlinkSync, writeFileSync, existsSync } from 'node:fs'
import { join } from 'node:path'
import { makeTestPki, startService } from '../../testing/service/index.js'
import { Driver, invokeScript, privateHome, sleep, until } from './lib/webdriver.mjs'
import { signIn } from './lib/standInProgram.mjs'
import { casesWithin } from './lib/cases.mjs'

const it = casesWithin(300_000)

const STANDINS = new URL('../../testing/cryptopro/', import.meta.url).pathname
const NOT_PDF_TEXT = 'Это не PDF — возможно, ссылка ведёт на страницу с ошибкой'
const MB = 1024 * 1024

describe('the program under hostile input', () => {
  const home = privateHome()
  const downloads = join(home.home, 'Загрузки')
  const toolLog = join(home.home, 'tool-runs.log')
  let service
  let driver

  const listingRuns = () =>
    existsSync(toolLog)
      ? readFileSync(toolLog, 'utf8')
          .split('\n')
          .filter((line) => /certmgr\t-list$/.test(line)).length
      : 0
  const programPid = () =>
    execFileSync('pgrep', ['-f', '--', driver.marker]).toString().trim().split('\n').map(Number)[0]
  const rssKb = (pid) => Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))[1])
  const downloadsListing = () =>
    readdirSync(downloads)
      .sort()
      .map((name) => [name, readFileSync(join(downloads, name), 'utf8')])

  before(async () => {
    mkdirSync(join(home.home, 'config'), { recursive: true })
    mkdirSync(downloads)
    writeFileSync(join(home.home, 'config', 'user-dirs.dirs'), 'XDG_DOWNLOAD_DIR="$HOME/Загрузки"\n')
    const pki = makeTestPki(home.home)
    service = await startService({ port: 0, labelTls: pki })
    service.setLabels({
      '/labels/huge.pdf': { streamBytes: 100 * MB },
      '/labels/huge-chunked.pdf': { streamBytes: 100 * MB, chunked: true },
    })
    execFileSync(join(STANDINS, 'make-pki'), [join(home.home, 'cp-pki')], {
      stdio: 'pipe',
    })
    signIn(home, service, { sub: 'hardening-device' })
    driver = await Driver.start({
      ...home.env,
      VARNOKET_SERVICE_URL: service.url,
      VARNOKET_WEB_HOST: service.url,
      VARNOKET_LABEL_HOST: service.labelHost,
      VARNOKET_TEST_CA_FILE: pki.ca,
      VN_CP_HOME: STANDINS,
      VN_CP_PKI: join(home.home, 'cp-pki'),
      VN_CP_LOG: toolLog,
    })
  })
  after(async () => {
    await driver?.stop()
    await service?.close()
    await home.remove()
  })

  it('answers 200 concurrent calls of mixed sizes made right after start, each with its own arguments', async () => {
    await driver.newSession()
    const r = await driver.executeAsync(`
      const bridge = window.webkit.messageHandlers.varnoket
      // A call whose other arguments cannot be written as JSON fails in the
      // page; its byte argument must not reach the calls after it.
      const failed = await bridge.postMessage({ cmd: 'save_download', args: { name: 'lost.bin', data: [7, 7, 7], size: 1n } })
        .then(() => 'sent', (e) => e.name)
      if (failed !== 'TypeError') return 'the call without JSON: ' + failed
      const bytesOf = (i) => Array.from({ length: 1000 + (i % 7) * 60000 }, (_, k) => (k * 31 + i) & 255)
      const calls = Array.from({ length: 200 }, (_, i) => {
        switch (i % 5) {
          case 0: return ['save_download', { name: 'part-' + i + '.bin', data: bytesOf(i) }]
          case 1: return ['print_bytes', { data: bytesOf(i), printerName: null, format: null, copies: 1 }]
          case 2: return ['file_exists', { path: ${JSON.stringify(downloads)} + '/none-' + i }]
          case 3: return ['plugin:event|emit', { event: 'varnoket://probe', payload: { i, text: 'x'.repeat(i * 1000) } }]
          default: return ['running_translated', {}]
        }
      })
      const answers = await Promise.all(calls.map(([cmd, args]) =>
        bridge.postMessage({ cmd, args }).then((v) => ({ v }), (e) => ({ e: String(e?.message ?? e) }))))
      return answers`)
    const answers = r.ok
    assert.equal(answers.length, 200, JSON.stringify(r).slice(0, 500))
    answers.forEach((answer, i) => {
      const expected = [
        { v: join(downloads, `part-${i}.bin`) },
        { e: NOT_PDF_TEXT },
        { v: false },
        { v: null },
        { v: false },
      ][i % 5]
      assert.deepEqual(answer, expected, `call ${i}`)
      if (i % 5 === 0) {
        const length = 1000 + (i % 7) * 60000
        const bytes = readFileSync(join(downloads, `part-${i}.bin`))
        assert.equal(bytes.length, length, `the file of call ${i}`)
        assert.ok(
          bytes.every((b, k) => b === ((k * 31 + i) & 255)),
          `the bytes of call ${i}`,
        )
      }
    })
  })

  it('cancels downloads the page makes itself, leaving the downloads folder as it was', async () => {
    const outside = join(home.home, 'outside.txt')
    writeFileSync(outside, 'outside')
    writeFileSync(join(downloads, 'report.txt'), 'kept')
    symlinkSync(outside, join(downloads, 'linked.txt'))
    const before = downloadsListing()
    await driver.executeAsync(`
      for (const [href, name] of [
        [URL.createObjectURL(new Blob(['page-made'], { type: 'text/plain' })), 'report.txt'],
        [URL.createObjectURL(new Blob(['through the link'], { type: 'text/plain' })), 'linked.txt'],
        [URL.createObjectURL(new Blob(['new'], { type: 'application/octet-stream' })), 'new.bin'],
        ['/index.html', 'index.html'],
      ]) {
        const a = document.createElement('a')
        a.href = href
        a.download = name
        document.body.append(a)
        a.click()
        a.remove()
      }`)
    // A download that was not stopped shows within a moment; wait well past it.
    await sleep(3000)
    assert.deepEqual(downloadsListing(), before)
    assert.equal(readFileSync(outside, 'utf8'), 'outside')
  })

  it('stops reading a 100 MB label at 20 MB, with the program growing by less than 50 MB', async () => {
    const pid = programPid()
    const before = rssKb(pid)
    let peak = before
    for (const path of ['/labels/huge.pdf', '/labels/huge-chunked.pdf']) {
      const url = `https://${service.labelHost}${path}`
      const fetching = driver.executeAsync(`
        const bridge = window.webkit.messageHandlers.varnoket
        const rid = await bridge.postMessage({ cmd: 'plugin:http|fetch', args: { url: ${JSON.stringify(url)}, method: 'GET' } })
        const head = await bridge.postMessage({ cmd: 'plugin:http|fetch_send', args: { rid } })
        return await bridge.postMessage({ cmd: 'plugin:http|fetch_read_body', args: { rid } })
          .then(() => 'read ' + head.status, (e) => String(e?.message ?? e))`)
      let done = false
      fetching.finally(() => (done = true))
      while (!done) {
        peak = Math.max(peak, rssKb(pid))
        await sleep(50)
      }
      assert.deepEqual(await fetching, {
        ok: 'the response body is larger than 20971520 bytes',
      })
    }
    assert.ok(peak - before < 50 * 1024, `grew by ${Math.round((peak - before) / 1024)} MB`)
  })

  it('answers a flood of 40 certificate requests with one or two listings', async () => {
    const status = await driver.executeAsync(invokeScript('set_crypto_dir', { path: STANDINS }))
    assert.equal(status.ok?.available, true, JSON.stringify(status))
    const reports = () => service.signingState().certificateReports.length
    await until(() => reports() > 0, 'the report on connecting')
    await sleep(500)
    const runsBefore = listingRuns()
    const reportsBefore = reports()
    for (let i = 0; i < 40; i++) service.push('requestCertificates.push')
    await until(() => reports() > reportsBefore, 'the report on request')
    // The window stays free: a command sent in the burst is answered. That
    // the burst costs a few runs, not forty, is counted below.
    assert.deepEqual(await driver.executeAsync(invokeScript('running_translated', {})), { ok: false })
    await sleep(2000)
    // Each report runs certmgr twice: the status and the listing.
    const runs = listingRuns() - runsBefore
    assert.ok(runs >= 2 && runs <= 4, `${runs} certmgr runs`)
    assert.ok(reports() - reportsBefore <= 2, `${reports() - reportsBefore} reports`)
  })

  it('refuses a value nested 100,000 deep, naming its argument, and keeps running', async () => {
    // The engine's own JSON.stringify gives up long before that depth, so
    // the text is made by hand and handed to the bridge's isolated half as a
    // hostile page could.
    const deep = (cmd, fixed, key) => `
      const id = 900000 + Math.floor(Math.random() * 1000)
      const json = '{' + ${JSON.stringify(fixed)} + '"' + ${JSON.stringify(key)} + '":' +
        '['.repeat(100000) + '1' + ']'.repeat(100000) + '}'
      const answer = new Promise((resolve) => document.addEventListener('varnoket-bridge-answer', function seen(event) {
        const text = String(event.detail)
        const head = JSON.parse(text.slice(0, text.indexOf('\\n')))
        if (head.id !== id) return
        document.removeEventListener('varnoket-bridge-answer', seen)
        resolve(text.slice(text.indexOf('\\n') + 1))
      }))
      const head = JSON.stringify({ id, cmd: ${JSON.stringify(cmd)}, raw: false, bytes: [], sizes: [] })
      document.dispatchEvent(new CustomEvent('varnoket-bridge-call', { detail: head + '\\n' + json }))
      return await answer`
    for (const [cmd, fixed, key] of [
      ['plugin:store|set', '"rid":1,"key":"deep",', 'value'],
      ['plugin:event|emit', '"event":"varnoket://probe",', 'payload'],
      ['save_download', '"name":"deep.bin","data":[1],', 'extra'],
    ]) {
      const r = await driver.executeAsync(deep(cmd, fixed, key))
      assert.equal(
        r.ok,
        `invalid args \`${key}\` for command \`${cmd}\`: the value is nested deeper than 256 levels`,
      )
    }
    assert.deepEqual(await driver.executeAsync(invokeScript('running_translated', {})), { ok: false })
  })
})
