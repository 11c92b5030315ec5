// The print section of the settings in the real program under Xvfb, against
// a private cupsd: choosing a printer and a label, writing the size into the
// printer, previewing the test page and printing it to a file-backed queue.
// The program runs on a Russian desktop, as in the warehouse, where CUPS's
// tools answer in Russian.
import { after, before, describe } from 'node:test'
import assert from 'node:assert/strict'
import { execFileSync } from 'node:child_process'
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs'
import { dirname, join } from 'node:path'
import { Driver, privateHome, sleep, until } from './lib/webdriver.mjs'
import { startCups, signedInService } from './lib/standInProgram.mjs'
import { casesWithin } from './lib/cases.mjs'

const it = casesWithin(300_000)

const ARTIFACTS = process.env.VARNOKET_ARTIFACTS ?? new URL('../../build/artifacts', import.meta.url).pathname

const q = (test) => `document.querySelector('[data-test="${test}"]')`
const click = (driver, test) => driver.execute(`${q(test)}.click(); return true`)
const textOf = (test) => `return ${q(test)}?.innerText ?? ''`

const PASS_THROUGH = new URL('../../testing/cups/pass-through.ppd', import.meta.url).pathname

const RUSSIAN_DESKTOP = { LANG: 'ru_RU.UTF-8', LC_ALL: 'ru_RU.UTF-8', LANGUAGE: 'ru' }

describe('the print section in the program', () => {
  const home = privateHome()
  let cups
  let standIn
  let driver

  // The options as the program's own lpoptions sees them.
  const queueOptions = (queue) =>
    execFileSync('lpoptions', ['-p', queue], { env: { ...process.env, ...home.env, ...cups.env } }).toString()

  before(async () => {
    assert.match(
      execFileSync('locale', ['-a']).toString(),
      /^ru_RU\.utf8$/im,
      'the Russian locale is missing',
    )
    cups = startCups('settings')
    standIn = await signedInService(home, { sub: 'settings-print' })
    driver = await Driver.start({ ...standIn.env, ...cups.env, ...RUSSIAN_DESKTOP })
    await driver.newSession()
    await driver.waitFor(`return location.hash === '#/menu'`)
    await driver.execute(`location.hash = '#/settings?section=print'; return true`)
    await driver.waitFor(`return !!${q('printer-VnLabelSet')}`)
  })

  after(async () => {
    await driver?.stop()
    await standIn?.service.close()
    cups?.stop()
    await home.remove()
  })

  it('writes a 58 × 40 mm label into the chosen printer with gap sensing', async () => {
    await click(driver, 'printer-VnLabelSet')
    await click(driver, 'preset-58 × 40')
    // The queue starts on continuous tape, so the section warns before any size comparison.
    const warning = await until(
      async () => (await driver.execute(textOf('page-size-advice'))).includes('лента считается сплошной'),
      'the continuous-tape warning',
    )
    assert.ok(warning)
    assert.equal(await driver.execute(textOf('apply-page-size')), 'Задать принтеру 58 × 40 мм')
    assert.doesNotMatch(queueOptions('VnLabelSet'), /MediaTracking=Web/)

    await click(driver, 'apply-page-size')
    // Gap sensing is on now; a custom size comes back without its numbers, so
    // the advice names the printer's choice and offers nothing more.
    await until(async () => {
      const advice = await driver.execute(textOf('page-size-advice'))
      return advice !== '' && !advice.includes('сплошной')
    }, 'the advice after applying')
    assert.equal(await driver.execute(`return !!${q('apply-page-size')}`), false)
    const options = queueOptions('VnLabelSet')
    assert.match(options, /PageSize=(w162h113|Custom\.58x40mm)/)
    assert.match(options, /MediaTracking=Web/)
    assert.equal(await driver.execute(`return !!${q('apply-error')}`), false)

    const settingsFile = join(standIn.data, '.settings.dat')
    const print = await until(() => {
      const stored = JSON.parse(readFileSync(settingsFile, 'utf8')).work?.print
      return stored?.printerName === 'VnLabelSet' && stored.widthMm === 58 && stored.heightMm === 40 && stored
    }, 'the saved print settings')
    assert.deepEqual(print.profiles.VnLabelSet, {
      widthMm: 58,
      heightMm: 40,
      rotation: 0,
      fitMode: 'fit',
      offsetXMm: 0,
      offsetYMm: 0,
      purpose: 'auto',
    })
  })

  it('previews the test page from the host in a frame and prints it to the file-backed queue', async () => {
    // The raw queue has no profile of its own and takes the label as it is.
    await click(driver, 'printer-VnRaw')
    await driver.waitFor(`return ${q('printer-VnRaw')}.classList.contains('print-section__printer--active')`)
    assert.equal(await driver.execute(textOf('current-size')), 'Сейчас: 58 × 40 мм')

    await click(driver, 'preview-test-page')
    await driver.waitFor(`return (${q('preview-frame')}?.src ?? '').startsWith('blob:')`)
    const pdfHead = await driver.executeAsync(
      `const r = await fetch(document.querySelector('[data-test="preview-frame"]').src.split('#')[0]);
       return new TextDecoder().decode((await r.arrayBuffer()).slice(0, 5))`,
    )
    assert.deepEqual(pdfHead, { ok: '%PDF-' })
    assert.match(await driver.execute(textOf('test-page-preview')), /Тестовая страница 58 × 40 мм/)
    await click(driver, 'preview-close')
    await driver.waitFor(`return !${q('test-page-preview')}`)

    await click(driver, 'print-test-page')
    await until(
      async () => (await driver.execute(textOf('test-result'))) === 'Отправлено на печать',
      'the print result',
    )
    await until(() => existsSync(cups.rawOut) && readFileSync(cups.rawOut).length > 0, 'the printout')
    assert.match(readFileSync(cups.rawOut, 'latin1'), /^%PDF/)

    // The section from its printer list down, then its checks with the result.
    mkdirSync(ARTIFACTS, { recursive: true })
    for (const [selector, name] of [
      ['[data-section="print"]', 'settings-print.png'],
      ['[data-test="test-result"]', 'settings-print-checks.png'],
    ]) {
      await driver.execute(`document.querySelector('${selector}').scrollIntoView(); return true`)
      await sleep(1500)
      writeFileSync(join(ARTIFACTS, name), Buffer.from(await driver.screenshot(), 'base64'))
    }
  })

  it('says a paused queue closed to jobs is not ready, and refuses its test page in Russian', async () => {
    await click(driver, 'printer-VnOff')
    await driver.waitFor(`return ${q('printer-VnOff')}.classList.contains('print-section__printer--active')`)
    // Each queue's mark says what lpstat says of it.
    for (const [queue, mark] of [
      ['VnOff', /(^| · )приостановлен и не принимает задания$/],
      ['VnPaused', /(^| · )приостановлен$/],
      ['VnRefusing', /(^| · )не принимает задания$/],
      ['VnRaw', /^(?!.*(приостановлен|не принимает|не в сети))/],
    ])
      assert.match((await driver.execute(textOf(`printer-${queue}`))).split('\n').pop(), mark, queue)
    await driver.execute(`window.scrollTo(0, 0); return true`)

    await click(driver, 'check-engine')
    const check = await until(async () => {
      const text = await driver.execute(textOf('check-result'))
      return text.startsWith('Принтер «VnOff»') && text
    }, 'the readiness answer')
    assert.match(check, /^Принтер «VnOff» приостановлен и не принимает задания/)
    assert.match(check, /cupsenable VnOff/)
    assert.match(check, /cupsaccept VnOff/)
    // The answer is scrolled into the window, not left below it.
    await until(
      () =>
        driver.execute(
          `const r = ${q('check-result')}.getBoundingClientRect(); return r.top >= 0 && r.bottom <= innerHeight`,
        ),
      'the answer in view',
    )

    await click(driver, 'print-test-page')
    const refusal = await until(async () => {
      const text = await driver.execute(textOf('test-result'))
      return text.startsWith('Печать не удалась') && text
    }, 'the refusal')
    assert.match(refusal, /^Печать не удалась: принтер «VnOff» приостановлен и не принимает задания/)
    assert.match(refusal, /командами «cupsenable VnOff» и «cupsaccept VnOff»/)
    assert.doesNotMatch(refusal, /Destination|accepting|Назначение/)
    // The newer answer takes the older one's place.
    assert.equal(await driver.execute(`return !!${q('check-result')}`), false)
    mkdirSync(ARTIFACTS, { recursive: true })
    await sleep(1000)
    writeFileSync(
      join(ARTIFACTS, 'settings-print-paused.png'),
      Buffer.from(await driver.screenshot(), 'base64'),
    )
  })

  it('tells a test page refused by a queue closed to jobs, and one waiting in a paused queue, in Russian', async () => {
    const cases = [
      {
        queue: 'VnRefusing',
        start: /^Печать не удалась: принтер «VnRefusing» не принимает задания/,
        command: /командой «cupsaccept VnRefusing»/,
      },
      {
        queue: 'VnPaused',
        start:
          /^Задание в очереди, но принтер «VnPaused» приостановлен — этикетка напечатается, когда его включат/,
        command: /командой «cupsenable VnPaused»/,
      },
    ]
    for (const { queue, start, command } of cases) {
      await click(driver, `printer-${queue}`)
      await driver.waitFor(
        `return ${q(`printer-${queue}`)}.classList.contains('print-section__printer--active')`,
      )
      const earlier = await driver.execute(textOf('test-result'))
      await click(driver, 'print-test-page')
      // Each queue's answer differs from the one before, whatever it says.
      const answer = await until(async () => {
        const text = await driver.execute(textOf('test-result'))
        return text !== '' && text !== earlier && text
      }, `the answer for ${queue}`)
      assert.match(answer, start)
      assert.match(answer, command)
      assert.doesNotMatch(answer, /Destination|accepting|Назначение|Отправлено на печать/)
    }
    // The paused queue keeps the page until it is switched on.
    const waiting = execFileSync('lpstat', ['-o', 'VnPaused'], {
      env: { ...process.env, ...cups.env },
    }).toString()
    assert.match(waiting, /^VnPaused-\d+/m)
  })
  // Chosen while it was there, the queue is removed from the system; the
  // section still names it as the chosen one.
  it('says a chosen queue removed since is gone, at the readiness check and at a test page, in Russian', async () => {
    const lpadmin = (...args) =>
      execFileSync('lpadmin', args, { env: { ...process.env, ...cups.env }, stdio: 'pipe' })
    const out = join(dirname(cups.rawOut), 'gone.out')
    lpadmin('-p', 'VnGone', '-E', '-v', `file://${out}`, '-P', PASS_THROUGH)
    await click(driver, 'printers-refresh')
    await driver.waitFor(`return !!${q('printer-VnGone')}`)
    await click(driver, 'printer-VnGone')
    await driver.waitFor(`return ${q('printer-VnGone')}.classList.contains('print-section__printer--active')`)
    lpadmin('-x', 'VnGone')

    await driver.execute(`window.scrollTo(0, 0); return true`)
    await click(driver, 'check-engine')
    const check = await until(async () => {
      const text = await driver.execute(textOf('check-result'))
      return text.startsWith('Принтер «VnGone»') && text
    }, 'the readiness answer')
    assert.match(check, /^Принтер «VnGone» не найден в системе/)
    // Shown inside the print section, the way back points at its printer list.
    assert.match(check, /Выберите принтер выше, в списке «Принтер», или добавьте его/)
    assert.doesNotMatch(check, /в разделе/)

    await click(driver, 'print-test-page')
    const refusal = await until(async () => {
      const text = await driver.execute(textOf('test-result'))
      return text.startsWith('Печать не удалась') && text
    }, 'the refusal')
    assert.match(refusal, /^Печать не удалась: принтер «VnGone» не найден в системе/)
    assert.match(refusal, /Выберите принтер выше, в списке «Принтер»/)
    assert.doesNotMatch(refusal, /lp:|does not exist|не существует|в разделе/)
  })
})
