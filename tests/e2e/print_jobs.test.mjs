// The service's print jobs in the real program under Xvfb: the stand-in
// service pushes jobs, the program downloads the label from the HTTPS label
// host (its certificate trusted by this run only), fits it and prints it to
// a file-backed queue of a private cupsd.
import { after, before, describe, it } from 'node:test'
import assert from 'node:assert/strict'
import { execFileSync } from 'node:child_process'
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { labelPdf, makeTestPki, startService } from '../../testing/service/index.js'
import { Driver, privateHome, sleep, until } from './lib/webdriver.mjs'
import { killProgram } from './lib/processes.mjs'

const IDENTIFIER = 'com.dremholt.varnoket-mobile'
const CUPS = new URL('../../testing/cups/', import.meta.url).pathname
const NOT_PDF_TEXT = 'Это не PDF — возможно, ссылка ведёт на страницу с ошибкой'

describe('service print jobs in the program', { timeout: 240000 }, () => {
  const home = privateHome()
  const cupsState = mkdtempSync(join(tmpdir(), 'varnoket-print-cups-'))
  const cupsEnv = {
    CUPS_SERVER: join(cupsState, 'cups.sock'),
    CUPS_SERVERROOT: join(cupsState, 'etc'),
  }
  const rawOut = join(cupsState, 'out', 'raw.pdf')
  let service
  let pki
  let driver
  let printerId

  const sent = (name) => service.received().filter((m) => m.c === name)
  const resultsOf = (jobId) => sent('printLabel.result').filter((m) => m.p.jobId === jobId)
  const stagesOf = (jobId) =>
    sent('printLabel.progress')
      .filter((m) => m.p.jobId === jobId)
      .map((m) => m.p.stage)
  const completedJobs = () =>
    execFileSync('lpstat', ['-W', 'completed', '-o', 'VnRaw'], { env: { ...process.env, ...cupsEnv } })
      .toString()
      .split('\n')
      .filter(Boolean).length
  const labelLink = (path) => `https://${service.labelHost}${path}`

  before(async () => {
    execFileSync(join(CUPS, 'start-cupsd.sh'), [cupsState], { stdio: 'pipe' })
    pki = makeTestPki(home.home)
    service = await startService({ port: 0, labelTls: pki })
    service.setLabels({
      // Slow enough for a second push of the same job to arrive mid-run.
      '/labels/1.pdf': { base64: labelPdf().toString('base64'), delayMs: 1500 },
      '/labels/page.pdf': { text: '<html><body>Ошибка</body></html>', contentType: 'text/html' },
      '/labels/2.pdf': { base64: labelPdf().toString('base64') },
    })
    const data = join(home.env.XDG_DATA_HOME, IDENTIFIER)
    mkdirSync(data, { recursive: true })
    writeFileSync(
      join(data, 'credentials.dat'),
      JSON.stringify({ device_jwt: service.issueToken({ sub: 'print-device' }) }),
    )
    // A workplace registered earlier; its registration is renewed on connecting.
    writeFileSync(
      join(data, '.settings.dat'),
      JSON.stringify({
        work: {
          print: {
            printerName: 'VnRaw',
            widthMm: 58,
            heightMm: 40,
            rotation: 0,
            fitMode: 'fit',
            purpose: 'label',
            registered: { printerId: 'pp-old', name: 'VnRaw', comment: 'упаковка' },
          },
        },
      }),
    )
    driver = await startDriver()
  })

  const startDriver = () =>
    Driver.start({
      ...home.env,
      ...cupsEnv,
      VARNOKET_SERVICE_URL: service.url,
      VARNOKET_WEB_HOST: service.url,
      VARNOKET_LABEL_HOST: service.labelHost,
      VARNOKET_TEST_CA_FILE: pki.ca,
    })

  after(async () => {
    await driver?.stop()
    await service?.close()
    execFileSync(join(CUPS, 'stop-cupsd.sh'), [cupsState], { stdio: 'pipe' })
    rmSync(cupsState, { recursive: true, force: true })
    await home.remove()
  })

  it('renews the registration on connecting', async () => {
    await driver.newSession()
    const [point] = await until(
      () => service.printPoints().length === 1 && service.printPoints(),
      'the renewal',
    )
    assert.equal(point.name, 'VnRaw')
    assert.equal(point.comment, 'упаковка')
    assert.deepEqual(point.format, { widthMm: 58, heightMm: 40 })
    printerId = point.printerId
    const settingsFile = join(home.env.XDG_DATA_HOME, IDENTIFIER, '.settings.dat')
    await until(
      () => JSON.parse(readFileSync(settingsFile, 'utf8')).work.print.registered?.printerId === printerId,
      'the renewed registration in the settings file',
    )
  })

  it('prints a pushed job once, also when it is pushed again during and after the run', async () => {
    const job = {
      jobId: 'job-1',
      printerId,
      documentId: 'doc-1',
      labelUrl: labelLink('/labels/1.pdf'),
      copies: 1,
    }
    service.push('printLabel.push', job)
    await until(() => stagesOf('job-1').includes('accepted'), 'the first run')
    service.push('printLabel', job)
    await until(() => resultsOf('job-1').length === 2, 'both answers')
    service.push('printLabel.push', job)
    await until(() => resultsOf('job-1').length === 3, 'the journal answer')

    assert.deepEqual(stagesOf('job-1'), ['accepted', 'downloaded', 'spooled'])
    for (const { p } of resultsOf('job-1')) {
      assert.deepEqual(p, {
        jobId: 'job-1',
        printerId,
        documentId: 'doc-1',
        ok: true,
        error: null,
        errorCode: null,
      })
    }
    assert.deepEqual(service.labelRequests(), [{ method: 'GET', path: '/labels/1.pdf' }])
    await until(
      () => completedJobs() === 1 && existsSync(rawOut) && readFileSync(rawOut).length > 0,
      'the printout',
    )
    // Fitted onto the 58 × 40 mm label, not the 200 × 100 pt page as sent.
    const printed = readFileSync(rawOut, 'latin1')
    assert.match(printed, /^%PDF/)
    assert.match(printed, /\/MediaBox\s*\[\s*0 0 164\.4\d* 113\.3\d*\s*\]/)
    await sleep(1000)
    assert.equal(completedJobs(), 1)
  })

  for (const [what, path, code, error, stages] of [
    [
      'a 404 link',
      '/labels/missing.pdf',
      'download-failed',
      'Не удалось скачать этикетку: сервер ответил 404',
      ['accepted'],
    ],
    [
      'a page that is not a PDF',
      '/labels/page.pdf',
      'print-failed',
      NOT_PDF_TEXT,
      ['accepted', 'downloaded', 'spooled'],
    ],
  ]) {
    it(`ends ${what} in "${code}" with its text`, async () => {
      const jobId = `job-${code}`
      service.push('printLabel.push', {
        jobId,
        printerId,
        documentId: 'doc-2',
        labelUrl: labelLink(path),
        copies: 1,
      })
      await until(() => resultsOf(jobId).length === 1, 'the answer')
      assert.deepEqual(resultsOf(jobId)[0].p, {
        jobId,
        printerId,
        documentId: 'doc-2',
        ok: false,
        error,
        errorCode: code,
      })
      assert.deepEqual(stagesOf(jobId), stages)
      assert.equal(completedJobs(), 1)
    })
  }

  it('does not print again a job printed just before a kill -9 when the service repeats it', async () => {
    const job = {
      jobId: 'job-kill',
      printerId,
      documentId: 'doc-3',
      labelUrl: labelLink('/labels/2.pdf'),
      copies: 1,
    }
    const printedBefore = completedJobs()
    service.push('printLabel.push', job)
    await until(() => resultsOf('job-kill').length === 1, 'the answer')
    killProgram(driver)
    driver.proc.kill()
    // The engine writes localStorage in delayed batches; a crash can take
    // all of it, so only the durable copy may answer the repeat.
    rmSync(join(home.env.XDG_DATA_HOME, IDENTIFIER, 'localstorage'), { recursive: true, force: true })
    await until(() => completedJobs() === printedBefore + 1, 'the printout')
    const renewals = sent('printerRegister').length
    driver = await startDriver()
    await driver.newSession()
    await until(() => sent('printerRegister').length > renewals, 'the connection after the restart')
    service.push('printLabel.push', job)
    await until(() => resultsOf('job-kill').length === 2, 'the repeated answer')
    assert.deepEqual(
      resultsOf('job-kill').map(({ p }) => [p.ok, p.errorCode]),
      [
        [true, null],
        [true, null],
      ],
    )
    assert.equal(service.labelRequests().filter((r) => r.path === '/labels/2.pdf').length, 1)
    await sleep(1000)
    assert.equal(completedJobs(), printedBefore + 1)
  })
})
