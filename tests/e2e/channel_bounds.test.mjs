// What the service sends over its own channel, in the real program, when the
// service is hostile or broken: replies of 50 and 200 MB, a list row and a
// goods name of a megabyte of right-to-left text with combining marks, a
// notice of 5 MB, a list of the wrong shape, quantities no warehouse holds
// and a data: picture of 16,000 x 16,000 pixels. After each the window's and
// the page's processes stay within a bound over the idle program, the page
// answers, a finish waiting in the send queue and the kept copies are still
// there, and the worker reads what happened. One program takes every case in
// turn.
import { after, before, describe } from 'node:test'
import assert from 'node:assert/strict'
import { startService } from '../../testing/service/index.js'
import { sleep, until } from './lib/webdriver.mjs'
import { focusWindow } from './lib/wedge.mjs'
import { bombPng } from './lib/bombPicture.mjs'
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

const MB = 1024 * 1024
// The page's answer after each case, for the bench: a worker waits no longer.
const ANSWER_GOAL_MS = 1000
// Only ends a hang: the page's own limit for a reply is 15 s; a busy machine
// takes minutes over a reply of hundreds of megabytes.
const SAID_MS = 300_000
// The bound the window's and the page's processes keep over the idle program.
const MEMORY_BOUND_MB = 600
const TOO_LARGE = 'Сервис прислал слишком большой ответ — он не принят, на экране прежние данные'
const WRONG_SHAPE = 'Сервис прислал список не того вида — он не принят'
const STALE = 'Обновить не удалось — показаны данные от'
/** Right-to-left letters, each under a stack of combining marks. */
const RTL_MB = 'ק\u05b8\u0591\u0592\u0593\u0594\u05b4\u05bc'.repeat(MB / 8)

const row = (id, number) => ({
  id,
  type: 'order',
  number,
  date: '2026-01-10T09:00:00',
  status: 'pending',
  counterparty: 'ООО Ромашка',
})
const goods = (id, name, quantity, extra = {}) => ({ id, name, code: id, barcodes: [], quantity, ...extra })
const ROWS = [
  row('o1', '00001'),
  row('o2', '00002'),
  row('rtl', '00003'),
  row('neg', '00004'),
  row('huge', '00005'),
  row('nan', '00006'),
  row('inf', '00007'),
  row('pic', '00008'),
]

function fixtures() {
  return {
    pageSize: 50,
    documentLists: { order: ROWS },
    documents: {
      o1: [goods('cup', 'Кружка', 1, { barcodes: [CUP] })],
      o2: [goods('cup', 'Кружка', 1, { barcodes: [CUP] })],
      rtl: [goods('rtl', RTL_MB, 1)],
      neg: [goods('neg', 'Гвозди', -5)],
      huge: [goods('huge', 'Шурупы', 1e308)],
      // NaN travels as null in JSON.
      nan: [goods('nan', 'Дюбели', NaN)],
      pic: [
        goods('pic', 'Чайник', 1, { imageUrl: `data:image/png;base64,${bombPng(16000).toString('base64')}` }),
      ],
    },
  }
}

/** A list page or contents page as JSON text of `chars` characters, its row or goods named with filler. */
const hugeListPage = (chars) =>
  `{"items":[{"id":"o1","type":"order","counterparty":"${'x'.repeat(chars)}"}],"final":true}`
const hugeContentsPage = (chars) =>
  `{"documentId":"o1","items":[{"id":"cup","name":"${'x'.repeat(chars)}","quantity":1}],"final":true}`

const KEPT = `return {
  queue: JSON.parse(localStorage.getItem('vn_send_queue') || '[]').length,
  listCopy: Object.keys(localStorage)
    .filter((key) => key.startsWith('vn_cache:list:') && key.endsWith(':order'))
    .reduce((sum, key) => sum + localStorage.getItem(key).length, 0),
  notice: (localStorage.getItem('vn_withdraw_notice') || '').length,
  documentCopies: Object.keys(localStorage)
    .filter((key) => key.startsWith('vn_cache:doc:'))
    .map((key) => key.split(':').pop())
    .sort(),
}`

/** A list whose load ended without a note: only its strip says the refresh failed. */
const NO_NOTE = 'no note'
const NOTE_OR_FAILED = `const note = document.querySelector('[data-test="list-note"]')?.innerText
  return note || (document.querySelector('.connection-banner--failed') ? '${NO_NOTE}' : '')`
/** Tries of a list reply that the page's limit for a first page cut short before the case fails. */
const MAX_TRIES = 20
const CARDS = `return [...document.querySelectorAll('[data-test="doc-card"]')].map((c) => c.dataset.id)`
const EMPTY = `return document.querySelector('[data-test="empty-list"]')?.innerText ?? ''`
const POSITIONS = `[...document.querySelectorAll('[data-test="product-row"]')].map((r) => ({
  id: r.dataset.id,
  name: r.querySelector('.product-row__name')?.innerText ?? '',
  photo: !!r.querySelector('img'),
}))`
const NAMES = `return ${POSITIONS}`
const SHOWN_POSITIONS = `const rows = ${POSITIONS}; return rows.length > 0 && rows`
const FAILED_BANNER = `return document.querySelector('.connection-banner--failed')?.innerText ?? ''`

describe("the service's channel, bounded", () => {
  let service
  let home
  let driver
  let idle
  let keptCopies = []
  let idleAnswerMs

  /** The slowest of three answers from the page; each must be its own. */
  async function answerMs() {
    let slowest = 0
    for (let i = 0; i < 3; i++) {
      const started = performance.now()
      assert.equal(await driver.execute(`return ${i}`), i)
      slowest = Math.max(slowest, Math.round(performance.now() - started))
    }
    return Math.max(slowest, 1)
  }

  before(async () => {
    service = await startService({ port: 0 })
    service.setFixtures(fixtures())
    home = prepareHome(service)
    driver = await startProgram(home)
    await sleep(3000)
    idle = memory(driver)
    idleAnswerMs = await answerMs()
  })
  after(async () => {
    await stopProgram(driver)
    await home?.remove()
    await service?.close()
  })

  const toList = () => openOrderList(driver, service, SAID_MS)

  /**
   * Opens the list on the reply until the page has read it, and gives the
   * list's note. The page gives a first page 5 s from the asking, and a busy
   * computer can take longer to move 50 MB into it; the page then rightly
   * says only that the refresh failed. The case's question was not put, so
   * the list is asked again, as a worker would. The strip and the note come
   * from the one end of a load, and the load began before the service was
   * asked, so a failed strip without a note is that end.
   */
  async function noteOnReply(t, what, reply) {
    for (let tries = 1; ; tries++) {
      service.script('getDocumentList', [reply()])
      await toList()
      const note = await driver.waitFor(NOTE_OR_FAILED, SAID_MS)
      if (note !== NO_NOTE) return note
      t.diagnostic(`${what}: try ${tries} ended at the page's limit for a first page before the reply was in`)
      assert.ok(
        tries < MAX_TRIES,
        `${what}: no try had the reply in within the page's limit for a first page`,
      )
    }
  }

  async function openCard(id) {
    await driver.execute(`document.querySelector('[data-test="doc-card"][data-id="${id}"]').click()`)
    await driver.waitFor(routeIs(`/documents/${id}`))
    await driver.waitFor(`return !document.querySelector('[data-test="loading"]')`, SAID_MS)
  }

  /**
   * Waits until the list's own reads of contents are over, so that a reply
   * scripted next answers the document opened next.
   */
  async function contentsReadsOver() {
    let sent = -1
    await until(
      async () => {
        await sleep(1500)
        const now = service.received().filter((m) => m.c === 'subscribeDocument').length
        const quiet = now === sent
        sent = now
        return quiet
      },
      'the list to stop reading contents',
      60000,
    )
  }

  /**
   * The page answers, the finish waits in the queue and the list copy is
   * kept. How soon it answers is the bench's figure, noted beside its goal.
   */
  async function assertAnswersAndKeeps(t, what, stopWatching) {
    const ms = await answerMs()
    t.diagnostic(
      `bench: after ${what} the page answered in ${ms} ms, ${(ms / idleAnswerMs).toFixed(1)} times the idle program's ${idleAnswerMs} ms (goal: under ${ANSWER_GOAL_MS} ms)`,
    )
    const peak = await stopWatching()
    const now = memory(driver)
    t.diagnostic(
      `${what}: window and page +${peak.windowAndPage} MB, the engine's network process +${peak.network} MB at most over the idle program (${Math.round(idle.windowAndPage)} MB and ${Math.round(idle.network)} MB); afterwards +${Math.round(now.windowAndPage - idle.windowAndPage)} MB and +${Math.round(now.network - idle.network)} MB`,
    )
    assert.ok(peak.windowAndPage <= MEMORY_BOUND_MB, `${what} took ${peak.windowAndPage} MB more`)
    const kept = await driver.execute(KEPT)
    assert.equal(kept.queue, 1, `after ${what} the send queue holds ${kept.queue}`)
    assert.ok(kept.listCopy > 0, `after ${what} the list copy is gone`)
    // Every document copy kept before the case is still there.
    for (const id of keptCopies)
      assert.ok(
        kept.documentCopies.includes(id),
        `after ${what} the copy of ${id} is gone: ${kept.documentCopies}`,
      )
    keptCopies = kept.documentCopies
    return kept
  }

  it('a finish waits in the send queue through every case', async () => {
    await toList()
    await openCard('o2')
    focusWindow(driver)
    await finishCupOffline(driver, service)
    // Back online, the service takes the finish but never answers it, so it stays queued.
    service.timeAnswers(
      'completeDocument',
      Array.from({ length: 500 }, () => ({ withhold: true })),
    )
    const handshakes = service.handshakes().length
    service.setOffline(false)
    await until(() => service.handshakes().length > handshakes, 'the page back online')
    await toList()
    assert.equal((await driver.execute(KEPT)).queue, 1)
  })

  for (const [what, page, line] of [
    ['a list reply of 50 MB', () => ({ rawPages: [hugeListPage(50 * MB)] }), TOO_LARGE],
    [
      'a list reply of the wrong shape',
      () => ({ rawPages: ['{"items":{"o1":{"id":"o1"}},"final":true}'] }),
      WRONG_SHAPE,
    ],
  ]) {
    it(`${what} keeps the list on screen and says so`, async (t) => {
      const stop = watchMemory(driver, idle)
      assert.equal(await noteOnReply(t, what, page), `⚠️ ${line}`)
      // Every row is still there; the one finished here is off the list.
      assert.deepEqual(
        (await driver.execute(CARDS)).sort(),
        ROWS.map((r) => r.id)
          .filter((id) => id !== 'o2')
          .sort(),
      )
      assert.match(await driver.waitFor(FAILED_BANNER), new RegExp(STALE))
      await assertAnswersAndKeeps(t, what, stop)
    })
  }

  it('a list row of a megabyte of right-to-left text is drawn cut, and kept cut', async (t) => {
    const stop = watchMemory(driver, idle)
    service.script('getDocumentList', [
      {
        pages: [
          {
            items: ROWS.map((r) => (r.id === 'o1' ? { ...r, counterparty: RTL_MB } : r)),
            final: true,
            total: 8,
          },
        ],
      },
    ])
    await toList()
    const shown = await driver.waitFor(
      `const card = document.querySelector('[data-test="doc-card"][data-id="o1"]')
       return card && card.innerText.includes('ק') && card.innerText`,
      SAID_MS,
    )
    assert.ok(shown.length < 1000 && shown.includes('…'), `the card shows ${shown.length} characters`)
    const kept = await assertAnswersAndKeeps(t, 'a list row of 1 MB', stop)
    assert.ok(kept.listCopy < 20000, `the list copy is ${kept.listCopy} characters`)
  })

  it('a notice of 5 MB is kept as a few lines and takes no room from the queue', async (t) => {
    const stop = watchMemory(driver, idle)
    service.push('czWithdrawNotice.push', {
      taskId: 't-1',
      state: 'failed',
      message: 'Ошибка вывода. '.repeat((5 * MB) / 15),
    })
    const kept = await until(async () => {
      const now = await driver.execute(KEPT)
      return now.notice > 0 && now
    }, 'the notice kept')
    assert.ok(kept.notice < 3000, `the notice takes ${kept.notice} characters`)
    await assertAnswersAndKeeps(t, 'a notice of 5 MB', stop)
  })

  it('a goods name of a megabyte of right-to-left text is drawn cut', async (t) => {
    const stop = watchMemory(driver, idle)
    await toList()
    await openCard('rtl')
    const [position] = await driver.waitFor(SHOWN_POSITIONS)
    assert.ok(
      position.name.length <= 255 && position.name.endsWith('…'),
      `the name shows ${position.name.length} characters`,
    )
    await assertAnswersAndKeeps(t, 'a goods name of 1 MB', stop)
  })

  for (const [id, shown] of [
    ['neg', '-5'],
    ['huge', '1e+308'],
    ['nan', 'пусто'],
    ['inf', 'Infinity'],
  ]) {
    it(`a quantity of ${shown} refuses the document with a line that says why`, async (t) => {
      const stop = watchMemory(driver, idle)
      await toList()
      if (id === 'inf') {
        // JSON has no Infinity of its own: 1e999 reads as one.
        await contentsReadsOver()
        service.script('subscribeDocument', [
          {
            rawPages: [
              '{"documentId":"inf","items":[{"id":"inf","name":"Саморезы","quantity":1e999}],"final":true}',
            ],
          },
        ])
      }
      await openCard(id)
      const line = await driver.waitFor(EMPTY, SAID_MS)
      assert.match(line, /Сервис прислал неверное количество товара «[^»]+»: /)
      assert.ok(line.includes(`: ${shown} (бывает от 0 до 1 000 000)`), line)
      assert.deepEqual(await driver.execute(NAMES), [])
      await assertAnswersAndKeeps(t, `a quantity of ${shown}`, stop)
    })
  }

  it('a data: picture of 16,000 x 16,000 pixels is not drawn', async (t) => {
    const stop = watchMemory(driver, idle)
    await toList()
    await openCard('pic')
    const rows = await driver.waitFor(SHOWN_POSITIONS)
    assert.deepEqual(rows, [{ id: 'pic', name: 'Чайник', photo: false }])
    await sleep(2000)
    await assertAnswersAndKeeps(t, 'a data: picture of 16,000 x 16,000', stop)
  })

  it('a contents reply of 200 MB keeps the kept copy on screen and says it is from before', async (t) => {
    const stop = watchMemory(driver, idle)
    await toList()
    await contentsReadsOver()
    service.script('subscribeDocument', [{ rawPages: [hugeContentsPage(200 * MB)] }])
    await openCard('o1')
    await until(
      () => service.received().some((m) => m.c === 'subscribeDocument' && m.p.documentId === 'o1'),
      'the contents asked for',
    )
    assert.match(await driver.waitFor(FAILED_BANNER, SAID_MS), new RegExp(STALE))
    assert.deepEqual(
      (await driver.execute(NAMES)).map((r) => r.name),
      ['Кружка'],
    )
    await assertAnswersAndKeeps(t, 'a contents reply of 200 MB', stop)
  })
})
