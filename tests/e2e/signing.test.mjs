// Signing for the marking system in the real program under Xvfb: the
// stand-in service asks the page to sign, the page asks the host, the host
// runs the stand-in CryptoPro tools, and the service checks each signature
// with OpenSSL against the certificate it asked for. Refusals run no tool.
import { after, before, describe } from 'node:test'
import assert from 'node:assert/strict'
import { writeFileSync } from 'node:fs'
import { join } from 'node:path'
import { cryptoTools } from './lib/cryptoTools.mjs'
import { signedInService } from './lib/standInProgram.mjs'
import { Driver, invokeScript, privateHome, sleep, until } from './lib/webdriver.mjs'
import { casesWithin } from './lib/cases.mjs'

const it = casesWithin(300_000)

const OTHER_CERTIFICATE_TEXT = 'Запрошен сертификат, не выбранный в настройках приложения'
const NO_CONSENT_TEXT = 'Владелец сертификата не разрешил подписывать — разрешение отозвано или не выдано'

describe('signing for the marking system in the program', () => {
  const home = privateHome()
  let tools
  let standIn
  let service
  let driver
  let person
  let org

  const resultOf = (requestId) => service.signingState().results.filter((r) => r.requestId === requestId)
  const signLog = async () =>
    JSON.parse((await driver.execute("return localStorage.getItem('vn_sign_log')")) ?? '[]')
  const reports = () => service.signingState().certificateReports

  function writeSettings(consentScope) {
    writeFileSync(
      join(standIn.data, '.settings.dat'),
      JSON.stringify({
        work: {
          crypto: {
            thumbprint: person,
            inn: '500100732259',
            consentAt: '2025-05-01T10:00:00.000Z',
            consentSubject: 'Иванов Иван',
            consentScope,
          },
        },
      }),
    )
  }

  /** Starts the program, waits for the agent's first report, then names the CryptoPro folder. */
  async function startProgram() {
    const before = reports().length
    await driver.newSession()
    await until(() => reports().length > before, 'the report on connecting')
    const status = await driver.executeAsync(invokeScript('set_crypto_dir', { path: tools.dir }))
    assert.equal(status.ok?.available, true, JSON.stringify(status))
    service.push('requestCertificates.push')
    return until(() => reports().length > before + 1 && reports().at(-1), 'the certificate report')
  }

  async function ask(request) {
    const requestId = service.requestSignature(request)
    await until(() => resultOf(requestId).length > 0, `the answer to ${request.kind}`)
    await sleep(500)
    const results = resultOf(requestId)
    assert.equal(results.length, 1, 'exactly one answer')
    return results[0]
  }

  before(async () => {
    tools = cryptoTools(home)
    person = tools.thumbprintOf('person')
    org = tools.thumbprintOf('org')
    standIn = await signedInService(home, { sub: 'signing-device' })
    service = standIn.service
    service.configureSigning({ pki: tools.pki })
    // A consent given before the application signed withdrawal documents too.
    writeSettings('v1:auth')
    driver = await Driver.start({ ...standIn.env, ...tools.env })
  })

  after(async () => {
    await driver?.stop()
    await service?.close()
    await home.remove()
  })

  it('reports the store once told where CryptoPro is, and refuses without a current consent or for another certificate', async () => {
    const report = await startProgram()
    assert.equal(report.crypto.available, true)
    assert.deepEqual(
      report.certificates.map((c) => c.thumbprint),
      // The store's last certificate lists a bare serial where the thumbprint
      // would be, and the listing takes it as one.
      [
        ...['org', 'twin', 'person', 'dash'].map(tools.thumbprintOf),
        '7c0000a1b2c3d4e5f60718293a4b5c6d7e8f9012',
      ],
    )
    assert.equal(service.signingState().consents.at(-1).granted, false)

    const refused = await ask({ kind: 'auth', data: 'a'.repeat(32), thumbprint: person })
    assert.equal(refused.error, NO_CONSENT_TEXT)
    const other = await ask({ kind: 'auth', data: 'a'.repeat(32), thumbprint: org })
    assert.equal(other.error, OTHER_CERTIFICATE_TEXT)
    assert.deepEqual(tools.signingRuns(), [])
    const entries = await signLog()
    assert.deepEqual(
      entries.map((e) => [e.event, e.thumbprint, e.note]),
      [
        ['refused', org, OTHER_CERTIFICATE_TEXT],
        ['refused', person, NO_CONSENT_TEXT],
      ],
    )
  })

  it('signs an authorisation string and a document with the chosen certificate', async () => {
    await driver.endSession()
    writeSettings('v1:auth+withdrawal')
    await startProgram()
    assert.equal(service.signingState().consents.at(-1).granted, true)

    const auth = await ask({ kind: 'auth', data: 'Ab_9-'.repeat(8), thumbprint: person.toUpperCase() })
    assert.equal(auth.error, undefined)
    assert.equal(auth.verified, true, auth.reason)
    const document = await ask({
      kind: 'document',
      documentBase64: Buffer.from('{"action":"LK_RECEIPT","codes":["010460"]}').toString('base64'),
      documentType: 'LK_RECEIPT',
      thumbprint: person,
    })
    assert.equal(document.verified, true, document.reason)
    assert.equal(tools.signingRuns().length, 2)

    const entries = await signLog()
    assert.deepEqual(
      entries.slice(0, 2).map((e) => [e.event, e.thumbprint, e.note]),
      [
        ['document', person, 'LK_RECEIPT'],
        ['auth', person.toUpperCase(), undefined],
      ],
    )
  })
})
