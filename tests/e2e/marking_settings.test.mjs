// The product-marking settings section in the real program under Xvfb with
// the stand-in CryptoPro tools: the folder stored in the settings is sent to
// the host again on opening, a certificate is chosen, the test signature
// runs the stand-in tool, and the consent given in its dialog reaches the
// settings file and the service.
import { after, before, describe } from 'node:test'
import assert from 'node:assert/strict'
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs'
import { join } from 'node:path'
import { cryptoTools } from './lib/cryptoTools.mjs'
import { signedInService } from './lib/standInProgram.mjs'
import { Driver, privateHome, sleep, until } from './lib/webdriver.mjs'
import { casesWithin } from './lib/cases.mjs'

const it = casesWithin(300_000)

const ARTIFACTS = process.env.VARNOKET_ARTIFACTS ?? new URL('../../build/artifacts', import.meta.url).pathname

const textOf = (selector) => `return document.querySelector('${selector}')?.innerText ?? null`
const click = (selector) => `document.querySelector('${selector}').click()`

describe('the marking settings section in the program', () => {
  const home = privateHome()
  let tools
  let standIn
  let service
  let driver
  let person

  const storedCrypto = () => {
    try {
      return JSON.parse(readFileSync(join(standIn.data, '.settings.dat'), 'utf8')).work?.crypto ?? {}
    } catch {
      return {}
    }
  }

  before(async () => {
    tools = cryptoTools(home)
    person = tools.thumbprintOf('person')
    standIn = await signedInService(home, {
      sub: 'marking-settings',
      // The folder typed on an earlier run; the host has forgotten it since.
      settings: { work: { crypto: { dir: tools.dir } } },
    })
    service = standIn.service
    service.configureSigning({ pki: tools.pki })
    driver = await Driver.start({ ...standIn.env, ...tools.env })
  })

  after(async () => {
    await driver?.stop()
    await service?.close()
    await home.remove()
  })

  it('chooses a certificate, runs the test signature and gives the consent', async () => {
    await driver.newSession()
    await driver.waitFor("return location.hash === '#/menu'")
    await driver.execute("location.hash = '#/settings?section=cz'")
    await driver.waitFor("return document.querySelector('[data-test=cz-section]') !== null")
    // Only the stored folder lets the host find the stand-in tools.
    await driver.waitFor(`return document.querySelector('[data-thumbprint="${person}"]') !== null`)
    assert.notEqual(await driver.execute(textOf('[data-test=crypto-status]')), 'Не найден · CP-0')

    await driver.execute(click(`[data-thumbprint="${person}"]`))
    await until(() => storedCrypto().thumbprint === person, 'the chosen certificate in the settings file')
    assert.equal(storedCrypto().inn, '500100732259')
    assert.equal(
      await driver.execute(textOf('[data-test=consent-state]')),
      'Не выдано — приложение отказывает серверу в подписи',
    )

    await driver.execute(click('[data-test=test-signature]'))
    const result = await driver.waitFor(
      "const t = document.querySelector('[data-test=test-result]')?.innerText; return t || null",
    )
    assert.match(result, /^Подпись получена, \d+ символов base64$/)
    assert.equal(tools.signingRuns().length, 1)
    // Without a consent the successful test offers it; nothing is recorded before it is confirmed.
    await driver.waitFor("return document.querySelector('[data-test=consent-dialog]') !== null")
    assert.equal(storedCrypto().consentAt ?? null, null)

    await driver.execute(click('[data-test=consent-give]'))
    await until(
      () => storedCrypto().consentScope === 'v1:auth+withdrawal',
      'the consent in the settings file',
    )
    assert.equal(storedCrypto().consentSubject, 'Иванов Иван')
    const consent = await until(
      () => service.signingState().consents.find((c) => c.granted === true),
      'the consent at the service',
    )
    assert.equal(consent.thumbprint, person)
    assert.equal(consent.subject, 'Иванов Иван')
    assert.match(await driver.execute(textOf('[data-test=consent-state]')), /^Выдано .* · Иванов Иван$/)

    await driver.execute("document.querySelector('[data-test=cz-section]').scrollIntoView()")
    await sleep(1500)
    mkdirSync(ARTIFACTS, { recursive: true })
    writeFileSync(join(ARTIFACTS, 'settings-marking.png'), Buffer.from(await driver.screenshot(), 'base64'))
  })
})
