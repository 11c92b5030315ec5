// Replies the service sends in many pages, each under the bound of one
// message, in the real program: twenty list pages of 15 Mi characters, a
// million rows in twenty pages and an assortment download of forty goods of
// 15 Mi characters each. Each is refused as too large with the line of one
// oversized message; the rows on screen, the kept assortment copy and a
// finish waiting in the send queue stay as they were, and the window's and
// the page's processes stay within a bound over the idle program, then and at
// the next start, when a document finished offline is still kept.
import { after, before, describe } from 'node:test'
import assert from 'node:assert/strict'
import { startService } from '../../testing/service/index.js'
import { sleep, until } from './lib/webdriver.mjs'
import { focusWindow } from './lib/wedge.mjs'
import { memory, watchMemory } from './lib/programMemory.mjs'
import {
  CUP,
  finishCupOffline,
  openOrderList,
  prepareHome,
  routeIs,
  startProgram,
  stopProgram,
} from './lib/keptProgram.mjs'
import { casesWithin } from './lib/cases.mjs'

const it = casesWithin(900_000)

const MI = 1024 * 1024
const MEMORY_BOUND_MB = 600
const PAGES = 20
const TOO_LARGE = 'Сервис прислал слишком большой ответ — он не принят, на экране прежние данные'

const row = (id, number) => ({
  id,
  type: 'order',
  number,
  date: '2026-01-10T09:00:00',
  status: 'pending',
  counterparty: 'ООО Ромашка',
})
const ROWS = [row('o1', '00001'), row('o2', '00002'), row('o3', '00003')]
const cup = () => [{ id: 'cup', name: 'Кружка', code: 'K-1', barcodes: [CUP], quantity: 1 }]

const GOODS = [
  { assortmentId: 'a1', name: 'Кружка', code: 'K-1', barcodes: [CUP] },
  { assortmentId: 'a2', name: 'Ложка', code: 'L-2', barcodes: ['4600000000028'] },
  { assortmentId: 'a3', name: 'Вилка', code: 'V-3', barcodes: ['4600000000035'] },
]
const KEPT_COPY = '3 товаров'

/** Twenty list pages as JSON texts, the last one final. */
function listPages(page) {
  return Array.from({ length: PAGES }, (_, i) =>
    JSON.stringify({ ...page(i), final: i === PAGES - 1, offset: i * 10 }),
  )
}

const KEPT = `return {
  queue: JSON.parse(localStorage.getItem('vn_send_queue') || '[]').length,
  listCopy: Object.keys(localStorage)
    .filter((key) => key.startsWith('vn_cache:list:') && key.endsWith(':order'))
    .reduce((sum, key) => sum + localStorage.getItem(key).length, 0),
}`
const NOTE = `return document.querySelector('[data-test="list-note"]')?.innerText ?? ''`
const CARDS = `return [...document.querySelectorAll('[data-test="doc-card"]')].map((c) => c.dataset.id).sort()`
const COPY_LINE = `return document.querySelector('[data-test="assortment-status"]')?.innerText ?? ''`
/** The copy's line once it begins with `start`. */
const copyLineFrom = (start) =>
  `const line = document.querySelector('[data-test="assortment-status"]')?.innerText ?? ''
   return line.startsWith(${JSON.stringify(start)}) && line`

describe('replies of many pages, bounded as a whole', () => {
  let service
  let home
  let driver
  let idle

  before(async () => {
    service = await startService({ port: 0 })
    service.setFixtures({ pageSize: 50, documentLists: { order: ROWS }, documents: { o1: cup(), o2: cup() } })
    service.configure({ whoAmI: { features: { assortmentSearch: true } } })
    service.assortmentSync({ items: GOODS })
    // The service takes finishes but never answers them, so they stay queued.
    service.timeAnswers(
      'completeDocument',
      Array.from({ length: 500 }, () => ({ withhold: true })),
    )
    home = prepareHome(service)
    driver = await startProgram(home)
    await sleep(3000)
    idle = memory(driver)
  })
  after(async () => {
    await stopProgram(driver)
    await home?.remove()
    await service?.close()
  })

  const toList = () => openOrderList(driver, service)

  async function toAssortment() {
    await driver.execute(`location.hash = '#/settings'`)
    await driver.waitFor(routeIs('/settings'))
    await driver.waitFor(`return !!document.querySelector('[data-test="section-head-assortment"]')`)
    await driver.execute(`if (!document.querySelector('[data-test="section-body-assortment"]'))
      document.querySelector('[data-test="section-head-assortment"]').click()`)
    return driver.waitFor(COPY_LINE)
  }

  /** Finishes the order `id` of one cup with the service away; it waits in the send queue. */
  async function finishOffline(id) {
    await toList()
    await driver.execute(`document.querySelector('[data-test="doc-card"][data-id="${id}"]').click()`)
    await driver.waitFor(routeIs(`/documents/${id}`))
    await driver.waitFor(`return !document.querySelector('[data-test="loading"]')`, 120000)
    focusWindow(driver)
    await finishCupOffline(driver, service)
    const handshakes = service.handshakes().length
    service.setOffline(false)
    await until(() => service.handshakes().length > handshakes, 'the page back online')
  }

  /** The processes within the bound, the finish still queued, the list copy kept. */
  async function assertKept(t, what, stopWatching, queued) {
    const peak = await stopWatching()
    t.diagnostic(
      `${what}: window and page +${peak.windowAndPage} MB, the engine's network process +${peak.network} MB at most over the idle program`,
    )
    assert.ok(peak.windowAndPage <= MEMORY_BOUND_MB, `${what} took ${peak.windowAndPage} MB more`)
    const kept = await driver.execute(KEPT)
    assert.equal(kept.queue, queued, `after ${what} the send queue holds ${kept.queue}`)
    assert.ok(kept.listCopy > 0, `after ${what} the list copy is gone`)
  }

  it('a finish waits in the send queue and the assortment copy is kept', async () => {
    await finishOffline('o2')
    await toAssortment()
    await driver.execute(`document.querySelector('[data-test="assortment-refresh"]').click()`)
    assert.match(await driver.waitFor(copyLineFrom(KEPT_COPY)), /обновлен только что/)
    await toList()
    assert.deepEqual(await driver.execute(CARDS), ['o1', 'o3'])
  })

  const filler = 'x'.repeat(15 * MI)
  for (const [what, pages] of [
    [
      '20 list pages of 15 Mi characters',
      () => listPages((i) => ({ items: [{ ...row(`big${i}`, `9${i}`), counterparty: filler }] })),
    ],
    [
      '1,000,000 rows in 20 pages',
      () =>
        listPages((i) => ({
          items: Array.from({ length: 1_000_000 / PAGES }, (_, j) => ({ id: `r${i}-${j}`, type: 'order' })),
        })),
    ],
  ]) {
    it(`${what} are refused as too large and the rows stay as they were`, async (t) => {
      const stop = watchMemory(driver, idle)
      service.script('getDocumentList', [{ rawPages: pages() }])
      await toList()
      assert.equal(await driver.waitFor(NOTE, 300000), `⚠️ ${TOO_LARGE}`)
      assert.deepEqual(await driver.execute(CARDS), ['o1', 'o3'])
      await assertKept(t, what, stop, 1)
    })
  }

  it('an assortment download of 40 goods of 15 Mi characters is refused and the copy kept', async (t) => {
    const stop = watchMemory(driver, idle)
    service.assortmentSync({
      items: Array.from({ length: 40 }, (_, i) => ({ assortmentId: `x${i}`, name: filler, code: `X-${i}` })),
      pageSize: 1,
    })
    await toAssortment()
    await driver.execute(`document.querySelector('[data-test="assortment-reload"]').click()`)
    assert.equal(
      await driver.waitFor(copyLineFrom('Обновить'), 300000),
      `Обновить не удалось: ${TOO_LARGE}. Работаем по прежней копии, в ней 3 товаров`,
    )
    await assertKept(t, 'an assortment download of 40 x 15 Mi', stop, 1)
  })

  it('at the next start the copy is as it was, the memory within the bound and an offline finish kept', async (t) => {
    const whoAmI = () => service.received().filter((m) => m.c === 'deviceWhoAmI').length
    const identified = whoAmI()
    await stopProgram(driver)
    driver = await startProgram(home)
    // The settings read the account's features as they open: after identification.
    await until(() => whoAmI() > identified, 'the program identified')
    const stop = watchMemory(driver, idle)
    await toAssortment()
    await driver.waitFor(copyLineFrom(KEPT_COPY))
    await sleep(3000)
    await assertKept(t, 'the next start', stop, 1)
    await finishOffline('o1')
    assert.equal((await driver.execute(KEPT)).queue, 2)
  })
})
