// An Ozon posting in the real program under Xvfb: assembled by scanning
// (xdotool types as a keyboard-wedge scanner), shipped to Ozon and its label
// printed right after, to a file-backed queue of a private cupsd, from the
// stand-in service's HTTPS label host; the shipments screen prints it again
// on request, and only then.
import { after, before, describe } from 'node:test'
import assert from 'node:assert/strict'
import { readFileSync } from 'node:fs'
import { makeTestPki } from '../../testing/service/index.js'
import { Driver, privateHome, sleep, until } from './lib/webdriver.mjs'
import { startCups, signedInService } from './lib/standInProgram.mjs'
import { focusWindow, scanUntil } from './lib/wedge.mjs'
import { casesWithin } from './lib/cases.mjs'

const it = casesWithin(300_000)

const POSTING = '12345678-0001-1'
const ID = `ozon:555:${POSTING}`

const routeIs = (path) => `return location.hash === '#${path}'`

describe('an Ozon posting in the program', () => {
  const home = privateHome()
  let cups
  let service
  let driver

  const sent = (name) => service.received().filter((m) => m.c === name)

  before(async () => {
    cups = startCups('ozon')
    const standIn = await signedInService(home, {
      sub: 'ozon-device',
      // Auto-printing switched on as the print section of the settings does.
      settings: {
        work: {
          scannerMode: 'wedge',
          print: { printerName: 'VnRaw', widthMm: 58, heightMm: 40, rotation: 0, ozonAutoPrint: true },
        },
      },
      labelTls: makeTestPki(home.home),
    })
    service = standIn.service
    service.ozon({
      shops: [{ clientId: '555', title: 'Мой магазин' }],
      postings: [
        { postingNumber: POSTING, clientId: '555', status: 'awaiting_packaging', totalPositions: 1 },
      ],
    })
    service.setFixtures({
      pageSize: 50,
      documentLists: {
        shipment: [
          {
            id: ID,
            type: 'shipment',
            number: POSTING,
            postingNumber: POSTING,
            date: '2026-10-09T08:30:00Z',
            counterparty: 'Ozon · Мой магазин',
            status: 'awaiting_packaging',
            source: 'ozon',
            clientId: '555',
            storeTitle: 'Мой магазин',
          },
        ],
      },
      documents: { [ID]: [{ id: 'ozon:1001', name: 'Кружка', barcodes: ['4600000000001'], quantity: 1 }] },
    })
    driver = await Driver.start({ ...standIn.env, ...cups.env })
  })

  after(async () => {
    await driver?.stop()
    await service?.close()
    cups?.stop()
    await home.remove()
  })

  it('ships the assembled posting and prints its label by itself', async () => {
    await driver.newSession()
    await driver.waitFor(routeIs('/menu'))
    await driver.execute(`document.querySelector('[data-type="shipment"]').click()`)
    await driver.waitFor(`return !!document.querySelector('[data-test="doc-card"] [data-test="ozon-mark"]')`)
    await driver.execute(`document.querySelector('[data-test="doc-card"]').click()`)
    await driver.waitFor(`return location.hash.startsWith('#/documents/ozon')`)
    await driver.waitFor(
      `return document.querySelector('[data-test="ozon-bar"]')?.innerText.includes(${JSON.stringify(POSTING)})` +
        ` && !document.querySelector('[data-test="loading"]')`,
    )
    focusWindow(driver)
    await scanUntil(driver, '4600000000001', '✅ Кружка (1/1)')
    await driver.execute(`document.querySelector('[data-test="finish"]').click()`)
    await driver.waitFor(
      `return !!document.querySelector('[data-test="confirm-finish"] [data-test="finish-confirm"]')`,
    )
    await driver.execute(
      `document.querySelector('[data-test="confirm-finish"] [data-test="finish-confirm"]').click()`,
    )

    await until(() => cups.completedJobs() === 1, 'the label on the printer')
    assert.deepEqual(
      sent('ozonShip').map((m) => m.p),
      [{ documentId: ID }],
    )
    assert.equal(service.ozonState().postings[0].status, 'awaiting_deliver')
    assert.equal(sent('ozonLabel').length, 1)
    assert.match(readFileSync(cups.rawOut, 'latin1'), /^%PDF/)
    assert.deepEqual(
      service.labelRequests().map((r) => r.path),
      [`/ozon/labels/${POSTING}.pdf`],
    )
  })

  it('prints the label once more when print is pressed, and only then', async () => {
    await driver.execute(`location.hash = '#/marketplaces/ozon'`)
    await driver.waitFor(
      `return !!document.querySelector('[data-test="ozon-shipment"] [data-test="ozon-print"]')`,
    )
    await sleep(2000)
    assert.equal(cups.completedJobs(), 1)
    await driver.execute(`document.querySelector('[data-test="ozon-print"]').click()`)
    await until(() => cups.completedJobs() === 2, 'the second label')
    await driver.waitFor(
      `return document.querySelector('[data-test="ozon-label-note"]')?.innerText === 'Этикетка отправлена на принтер'`,
    )
    await sleep(2000)
    assert.equal(cups.completedJobs(), 2)
    assert.equal(sent('ozonLabel').length, 2)
    assert.equal(sent('ozonShip').length, 1)
  })
})
