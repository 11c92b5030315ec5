// What the service says in its replies, in the real program, when it says
// too much: an Ozon label refusal with a megabyte of blanks in its words is
// drawn cut while the page goes on answering, and control settings of 5 MB
// are kept as a few lines, so a document finished offline afterwards is kept
// in the send queue, survives a restart and goes out once.
import { after, before, describe } from 'node:test'
import assert from 'node:assert/strict'
import { startService } from '../../testing/service/index.js'
import { sleep, until } from './lib/webdriver.mjs'
import {
  cupOrder,
  finishCupOffline,
  openDocument,
  prepareHome,
  routeIs,
  startProgram,
  stopProgram,
} from './lib/keptProgram.mjs'
import { casesWithin } from './lib/cases.mjs'

const it = casesWithin(600_000)

const MB = 1024 * 1024
const POSTING = '12345678-0001-1'
const SHIPMENT = `ozon:555:${POSTING}`
const QUEUED = `return JSON.parse(localStorage.getItem('vn_send_queue') || '[]').map((e) => e.documentId)`
const ROLES_COPY = `return (localStorage.getItem('vn_roles_settings') || '').length`
/** Reasons of 5 MB in all, in each of the two lists. */
const reasons = () => Array.from({ length: 500 }, (_, i) => `причина ${i} ${'x'.repeat((5 * MB) / 1000)}`)

function fixtures() {
  const order = cupOrder(1)
  return {
    ...order,
    documentLists: {
      ...order.documentLists,
      shipment: [
        {
          id: SHIPMENT,
          type: 'shipment',
          number: POSTING,
          postingNumber: POSTING,
          date: '2026-10-09T08:30:00Z',
          status: 'awaiting_deliver',
          source: 'ozon',
          clientId: '555',
        },
      ],
    },
  }
}

describe("the service's words, bounded where they are read", () => {
  let service
  let home
  let driver

  before(async () => {
    service = await startService({ port: 0 })
    service.setFixtures(fixtures())
    service.ozon({
      shops: [{ clientId: '555', title: 'Мой магазин' }],
      postings: [{ postingNumber: POSTING, clientId: '555', status: 'awaiting_deliver', totalPositions: 1 }],
    })
    service.desk({
      rolesEnabled: true,
      permissions: ['collect'],
      worker: { roles: ['collector'], activeRole: 'collector' },
      controlSettings: { shortfallReasons: reasons(), releaseReasons: reasons() },
    })
    home = prepareHome(service)
    driver = await startProgram(home)
  })
  after(async () => {
    await stopProgram(driver)
    await home?.remove()
    await service?.close()
  })

  it('an Ozon label refusal of a megabyte of blanks is drawn cut, and the page answers', async () => {
    service.script('ozonLabel', [
      {
        payload: {
          errorCode: 'ozon-error',
          message: `Ozon:${' '.repeat(MB)}этикетка не готова.`,
        },
      },
    ])
    await driver.execute(`location.hash = '#/marketplaces/ozon'`)
    await driver.waitFor(`return !!document.querySelector('[data-test="ozon-print"]')`)
    // Set before the refusal comes: a page the host had to load again would lose it.
    await driver.execute(`window.__beforeRefusal = true`)
    await driver.execute(`document.querySelector('[data-test="ozon-print"]').click()`)
    const note = await driver.waitFor(
      `const note = document.querySelector('[data-test="ozon-label-note"]')
       return note?.textContent.includes('Ozon не отдал этикетку') && note.textContent`,
      120000,
    )
    assert.ok(note.trim().startsWith('Ozon не отдал этикетку: Ozon:'), note.slice(0, 80))
    assert.ok(note.trim().endsWith('…'), note.slice(-80))
    assert.ok(note.length <= 1100, `the note holds ${note.length} characters`)
    assert.equal(service.received().filter((m) => m.c === 'ozonLabel').length, 1)
    // The page goes on answering the worker: the same page, a screen away.
    await sleep(2000)
    assert.equal(await driver.execute('return window.__beforeRefusal === true'), true)
    await driver.execute(`location.hash = '#/menu'`)
    await driver.waitFor(routeIs('/menu'))
  })

  it('control settings of 5 MB are kept as a few lines, and a document finished offline is kept', async () => {
    // The settings were asked for when the program identified itself.
    assert.ok(service.received().some((m) => m.c === 'accountSettingsGet'))
    const copy = await until(async () => (await driver.execute(ROLES_COPY)) || false, 'the settings kept')
    assert.ok(copy < 60000, `the kept settings hold ${copy} characters`)

    await openDocument(driver, 'o1')
    await finishCupOffline(driver, service)
    assert.deepEqual(await driver.execute(QUEUED), ['o1'])

    // It survives the program's restart and goes out once the service is back.
    await stopProgram(driver)
    driver = await startProgram(home)
    assert.deepEqual(await driver.execute(QUEUED), ['o1'])
    service.setOffline(false)
    await until(() => service.completionsState().completed.o1, 'the kept finish delivered', 120000)
    await sleep(2000)
    assert.equal(service.completionsState().completed.o1, 1)
  })
})
