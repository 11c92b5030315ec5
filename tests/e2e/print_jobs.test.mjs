// The service's print jobs in the real program under Xvfb: the stand-in
// service pushes jobs, the program downloads the label from the HTTPS label
// host (its certificate trusted by this run only), fits it and prints it to
// a file-backed queue of a private cupsd.
import { after, before, describe } from 'node:test'
import assert from 'node:assert/strict'
import { existsSync, readFileSync, rmSync } from 'node:fs'
import { join } from 'node:path'
import { labelPdf, makeTestPki } from '../../testing/service/index.js'
import { Driver, privateHome, sleep, until } from './lib/webdriver.mjs'
import { startCups, signedInService } from './lib/standInProgram.mjs'
import { killProgram } from './lib/processes.mjs'
import { casesWithin } from './lib/cases.mjs'

const it = casesWithin(300_000)

const NOT_PDF_TEXT = 'Это не PDF — возможно, ссылка ведёт на страницу с ошибкой'

describe('service print jobs in the program', () => {
  const home = privateHome()
  let cups
  let standIn
  let service
  let driver
  let printerId

  const sent = (name) => service.received().filter((m) => m.c === name)
  const resultsOf = (jobId) => sent('printLabel.result').filter((m) => m.p.jobId === jobId)
  const stagesOf = (jobId) =>
    sent('printLabel.progress')
      .filter((m) => m.p.jobId === jobId)
      .map((m) => m.p.stage)
  const labelLink = (path) => `https://${service.labelHost}${path}`

  before(async () => {
    cups = startCups('print')
    standIn = await signedInService(home, {
      sub: 'print-device',
      // A workplace registered earlier; its registration is renewed on connecting.
      settings: {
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
      },
      labelTls: makeTestPki(home.home),
    })
    service = standIn.service
    service.setLabels({
      // Slow enough for a second push of the same job to arrive mid-run.
      '/labels/1.pdf': { base64: labelPdf().toString('base64'), delayMs: 1500 },
      '/labels/page.pdf': { text: '<html><body>Ошибка</body></html>', contentType: 'text/html' },
      '/labels/2.pdf': { base64: labelPdf().toString('base64') },
    })
    driver = await startDriver()
  })

  const startDriver = () => Driver.start({ ...standIn.env, ...cups.env })

  after(async () => {
    await driver?.stop()
    await service?.close()
    cups?.stop()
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
    const settingsFile = join(standIn.data, '.settings.dat')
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
      () => cups.completedJobs() === 1 && existsSync(cups.rawOut) && readFileSync(cups.rawOut).length > 0,
      'the printout',
    )
    // Fitted onto the 58 × 40 mm label, not the 200 × 100 pt page as sent.
    const printed = readFileSync(cups.rawOut, 'latin1')
    assert.match(printed, /^%PDF/)
    assert.match(printed, /\/MediaBox\s*\[\s*0 0 164\.4\d* 113\.3\d*\s*\]/)
    await sleep(1000)
    assert.equal(cups.completedJobs(), 1)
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
      assert.equal(cups.completedJobs(), 1)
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
    const printedBefore = cups.completedJobs()
    service.push('printLabel.push', job)
    await until(() => resultsOf('job-kill').length === 1, 'the answer')
    killProgram(driver)
    driver.proc.kill()
    // The engine writes localStorage in delayed batches; a crash can take
    // all of it, so only the durable copy may answer the repeat.
    rmSync(join(standIn.data, 'localstorage'), { recursive: true, force: true })
    await until(() => cups.completedJobs() === printedBefore + 1, 'the printout')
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
    assert.equal(cups.completedJobs(), printedBefore + 1)
  })
})
