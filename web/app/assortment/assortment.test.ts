// @vitest-environment happy-dom
// The assortment copy: the pure rules by table, and download runs against
// the stand-in service over a real connection into a fake browser database.
import 'fake-indexeddb/auto'
import { beforeEach, describe, expect, it } from 'vitest'
import { connectTo, standInForFile } from '../../test-support/standIn'
import { command } from '../realtime'
import {
  assortmentStatus,
  clearAssortmentBase,
  ensureAssortmentLoaded,
  findLocalAssortment,
  prepareAssortment,
  resetAssortmentForTests,
  syncAssortmentNow,
} from './assortmentStore'
import { closeAssortmentDb, countItems, DB_NAME, openAssortmentDb, readMeta } from './database'
import { REPLY_TOO_LARGE_TEXT } from '../realtime'
import { statusLine, type AssortmentStatus } from './statusText'
import { RATE_TEXT, decideSyncStep } from './syncStep'

const NB = '\u00a0'

describe('a step of a download run', () => {
  it.each([
    [
      'too-soon with a time',
      { errorCode: 'too-soon', retryAfterSec: 120 },
      0,
      { kind: 'wait', seconds: 120 },
    ],
    ['too-soon without a time', { errorCode: 'too-soon' }, 3, { kind: 'wait', seconds: 60 }],
    [
      'too-soon asking for hours',
      { errorCode: 'too-soon', retryAfterSec: 7200 },
      0,
      { kind: 'wait', seconds: 600 },
    ],
    [
      'the seventh too-soon',
      { errorCode: 'too-soon', retryAfterSec: 1 },
      6,
      { kind: 'fail', text: RATE_TEXT },
    ],
    [
      'an error text',
      { error: 'нет токена', errorCode: 'ms-error' },
      0,
      { kind: 'fail', text: 'нет токена' },
    ],
    ['a code alone', { errorCode: 'ms-error' }, 0, { kind: 'fail', text: 'справочник не ответил' }],
    ['a cursor', { items: [], cursor: 'c2' }, 0, { kind: 'next' }],
    ['the last page', { items: [], cursor: '' }, 0, { kind: 'done' }],
  ])('%s', (_name, answer, retries, step) => {
    expect(decideSyncStep(answer, retries)).toEqual(step)
  })
})

describe('the status line', () => {
  const base: AssortmentStatus = {
    count: 0,
    lastSyncAt: null,
    syncing: false,
    waitingSec: null,
    error: null,
    bytes: 0,
  }
  const now = 1_700_000_000_000
  const MIB = 1048576
  it.each<[string, Partial<AssortmentStatus>, string]>([
    [
      'waiting two minutes',
      { syncing: true, waitingSec: 120 },
      'Справочник загружается, ждем очереди — еще 2 мин',
    ],
    [
      'waiting briefly',
      { syncing: true, waitingSec: 89 },
      'Справочник загружается, ждем очереди — еще меньше минуты',
    ],
    ['first download', { syncing: true }, 'Загружаем справочник…'],
    ['updating', { syncing: true, count: 12345 }, `Обновляем справочник, пока в нем 12${NB}345 товаров`],
    [
      'failed with a copy',
      { error: 'справочник не ответил', count: 5 },
      'Обновить не удалось: справочник не ответил. Работаем по прежней копии, в ней 5 товаров',
    ],
    [
      'failed without a copy',
      { error: 'справочник не ответил' },
      'Справочник не загружен: справочник не ответил',
    ],
    ['empty', {}, 'Справочник еще не загружен — нажмите «Обновить справочник»'],
    [
      'just downloaded',
      { count: 12345, bytes: 3 * MIB, lastSyncAt: now },
      `12${NB}345 товаров, около 3,0 МБ, обновлен только что`,
    ],
    [
      'small and old',
      { count: 3, bytes: 1000, lastSyncAt: now - 50 * 60000 },
      '3 товаров, меньше 0,1 МБ, обновлен 50 мин назад',
    ],
    [
      'large, hours',
      { count: 3, bytes: 25.4 * MIB, lastSyncAt: now - 5 * 3600000 },
      '3 товаров, около 25 МБ, обновлен 5 ч назад',
    ],
    ['no size, yesterday', { count: 3, lastSyncAt: now - 26 * 3600000 }, '3 товаров, обновлен вчера'],
    ['days', { count: 3, lastSyncAt: now - 4 * 86400000 }, '3 товаров, обновлен 4 дн назад'],
    ['unknown time', { count: 3 }, '3 товаров, обновлен время неизвестно'],
  ])('%s', (_name, change, text) => {
    expect(statusLine({ ...base, ...change }, now)).toBe(text)
  })
})

async function freshDatabase(): Promise<void> {
  resetAssortmentForTests()
  await closeAssortmentDb()
  await new Promise((resolve) => {
    const request = indexedDB.deleteDatabase(DB_NAME)
    request.onsuccess = request.onerror = resolve
  })
}

/** A new page life on the same database. */
async function reopen(): Promise<void> {
  resetAssortmentForTests()
  await closeAssortmentDb()
  await ensureAssortmentLoaded()
}

function syncRequests() {
  return service
    .received()
    .filter((m) => m.c === 'assortmentSync')
    .map((m) => m.p)
}

const goods = [
  { assortmentId: 'a1', name: 'Кружка', code: 'K-1', article: 'A-1', barcodes: ['04600000000011'] },
  { assortmentId: 'a2', name: 'Ложка', code: 'L-2', barcodes: ['4600000000028'] },
  { assortmentId: 'a3', name: 'Вилка', code: 'V-3', barcodes: ['04640000000035'], markable: true },
  { assortmentId: 'a4', name: 'Нож', code: 'N-4', barcodes: [] },
  { assortmentId: 'a5', name: 'Тарелка', code: 'T-5', barcodes: ['000'] },
]

const service = await standInForFile()
beforeEach(async () => {
  localStorage.clear()
  await freshDatabase()
  await connectTo(service)
})

describe('download runs against the service', () => {
  it('downloads fully in pages, finds goods by barcode, code and marking code, and keeps them', async () => {
    service.assortmentSync({ items: goods, pageSize: 2 })
    await syncAssortmentNow()
    const sent = syncRequests()
    expect(sent).toHaveLength(3)
    expect(sent[0]).toEqual({ limit: 1000 })
    // The cursor leads; the page's since comes along as the run moved it.
    expect(sent[1]).toEqual({ since: expect.any(String), cursor: expect.any(String), limit: 1000 })
    expect(assortmentStatus()).toMatchObject({ count: 5, syncing: false, error: null, waitingSec: null })
    expect(assortmentStatus().bytes).toBeGreaterThan(0)

    expect(findLocalAssortment('4600000000011')?.assortmentId).toBe('a1')
    expect(findLocalAssortment('04600000000011')?.assortmentId).toBe('a1')
    expect(findLocalAssortment('04600000000028')?.assortmentId).toBe('a2')
    expect(findLocalAssortment('N-4')?.assortmentId).toBe('a4')
    expect(findLocalAssortment('000')?.assortmentId).toBe('a5')
    expect(findLocalAssortment('0104640000000035215abcDEF\u001d93xyz1')?.assortmentId).toBe('a3')
    expect(findLocalAssortment('9999')).toBeNull()

    await reopen()
    expect(assortmentStatus().count).toBe(5)
    expect(findLocalAssortment('4640000000035')?.name).toBe('Вилка')
    const meta = await readMeta()
    expect(meta.since).toBe(sent[2]!.since)
    expect(meta.lastFullSyncAt).toBe(meta.lastSyncAt)
    // The full download is done, so the next run takes changes since then.
    await syncAssortmentNow()
    expect(syncRequests()[3]).toEqual({ since: meta.since, limit: 1000 })
  })

  it('takes only changes and listed removals incrementally, and drops vanished goods on a full run', async () => {
    service.assortmentSync({ items: goods })
    await syncAssortmentNow()
    const since = (await readMeta()).since
    expect(since).toEqual(expect.any(String))

    service.assortmentSync({
      remove: ['a2'],
      put: [{ assortmentId: 'a1', name: 'Кружка большая', barcodes: ['111'] }],
    })
    await syncAssortmentNow()
    expect(syncRequests()[1]).toEqual({ since, limit: 1000 })
    expect(await countItems()).toBe(4)
    expect(findLocalAssortment('4600000000028')).toBeNull()
    expect(findLocalAssortment('111')?.name).toBe('Кружка большая')
    expect(findLocalAssortment('4600000000011')).toBeNull()
    expect(findLocalAssortment('N-4')?.name).toBe('Нож')

    // The service forgets a good without listing it: only a full run notices.
    service.reset()
    service.assortmentSync({ items: goods.filter((g) => g.assortmentId !== 'a4') })
    await syncAssortmentNow()
    expect(findLocalAssortment('N-4')?.name).toBe('Нож')
    await syncAssortmentNow(true)
    expect(await countItems()).toBe(4)
    expect(findLocalAssortment('N-4')).toBeNull()
    expect(findLocalAssortment('4600000000028')?.name).toBe('Ложка')
    await reopen()
    expect(assortmentStatus().count).toBe(4)
    expect(findLocalAssortment('N-4')).toBeNull()
  })

  it('asks for the same page again after too-soon answers and gives up at the seventh', async () => {
    service.assortmentSync({ items: goods, pageSize: 2 })
    await syncAssortmentNow()
    service.assortmentSync({
      tooSoon: 2,
      retryAfterSec: 0.05,
      put: [{ assortmentId: 'a6', name: 'Чашка', code: 'C-6' }],
    })
    const seenWaiting: (number | null)[] = []
    const run = syncAssortmentNow()
    const watch = setInterval(() => seenWaiting.push(assortmentStatus().waitingSec), 5)
    await run
    clearInterval(watch)
    expect(seenWaiting).toContain(1)
    const sent = syncRequests().slice(3)
    expect(sent).toHaveLength(3)
    expect(new Set(sent.map((p) => JSON.stringify(p))).size).toBe(1)
    expect(findLocalAssortment('C-6')?.name).toBe('Чашка')

    const before = await readMeta()
    service.assortmentSync({ tooSoon: 7, put: [{ assortmentId: 'a7', name: 'Блюдце', code: 'B-7' }] })
    await syncAssortmentNow()
    expect(syncRequests().slice(6)).toHaveLength(7)
    expect(assortmentStatus()).toMatchObject({ error: RATE_TEXT, syncing: false, count: 6 })
    expect(await readMeta()).toEqual(before)
    expect(findLocalAssortment('B-7')).toBeNull()
  })

  it('stops after 300 pages while the service still sends a cursor', async () => {
    service.assortmentSync({ generate: { count: 302 }, pageSize: 1 })
    await syncAssortmentNow()
    expect(syncRequests()).toHaveLength(300)
    expect(await countItems()).toBe(300)
    // The full download never completed, so the next run is full again.
    await syncAssortmentNow()
    expect(syncRequests()[300]).toEqual({ limit: 1000 })
  }, 60000)

  it('keeps the copy for one account only, and not when the feature is off', async () => {
    const uid = (await command('deviceWhoAmI')).uid
    await prepareAssortment({ allowed: true, scope: uid })
    service.assortmentSync({ items: goods })
    await syncAssortmentNow()
    await prepareAssortment({ allowed: true, scope: uid })
    expect(findLocalAssortment('K-1')?.name).toBe('Кружка')

    const lookups: unknown[] = []
    const other = prepareAssortment({ allowed: true, scope: 'another-account' })
    lookups.push(findLocalAssortment('K-1'))
    await other
    lookups.push(findLocalAssortment('K-1'))
    expect(lookups).toEqual([null, null])
    expect(await countItems()).toBe(0)
    expect(await readMeta()).toEqual({ scope: 'another-account' })

    await syncAssortmentNow()
    expect(assortmentStatus().count).toBe(5)
    await prepareAssortment({ allowed: false, scope: 'another-account' })
    expect(await countItems()).toBe(0)
    expect(assortmentStatus()).toMatchObject({ count: 0, lastSyncAt: null, bytes: 0 })
    expect(findLocalAssortment('K-1')).toBeNull()
  })

  it('keeps each text of an item cut to its field, and leaves out what cannot be a barcode', async () => {
    const long = 'Ж'.repeat(1 << 18)
    service.assortmentSync({
      items: [
        { assortmentId: 'h1', name: long, code: long, article: long, barcodes: ['4600000000011', long] },
      ],
    })
    await syncAssortmentNow()
    const item = findLocalAssortment('4600000000011')
    expect(item?.name).toHaveLength(255)
    expect([item?.code.length, item?.article.length, item?.barcodes]).toEqual([128, 128, ['4600000000011']])
    expect(assortmentStatus()).toMatchObject({ count: 1, error: null })
    expect(assortmentStatus().bytes).toBeLessThan(2000)
  })

  it('refuses a page over its bound with the oversized line and keeps the copy as it was', async () => {
    service.assortmentSync({ items: goods })
    await syncAssortmentNow()
    const before = await readMeta()
    service.reset()
    service.assortmentSync({
      items: Array.from({ length: 40 }, (_, i) => ({ assortmentId: `x${i}`, name: 'Ж'.repeat(1 << 20) })),
      pageSize: 10,
    })
    await syncAssortmentNow(true)
    expect(assortmentStatus()).toMatchObject({ error: REPLY_TOO_LARGE_TEXT, syncing: false, count: 5 })
    expect(await countItems()).toBe(5)
    expect(await readMeta()).toEqual(before)
    expect(findLocalAssortment('K-1')?.name).toBe('Кружка')
  })

  it('reads back a copy kept before its texts were cut, cut, and writes it again cut', async () => {
    const db = await openAssortmentDb()
    const long = 'Ж'.repeat(1 << 20)
    const old = goods.map((g) => ({
      article: '',
      markable: false,
      updatedAt: '',
      syncedAt: 1,
      ...g,
      code: g.code,
      name: long,
    }))
    await Promise.all(old.map((item) => db.put('items', item)))
    await reopen()
    expect(assortmentStatus().count).toBe(5)
    expect(findLocalAssortment('K-1')?.name).toHaveLength(255)
    const stored = await (await openAssortmentDb()).getAll('items')
    expect(Math.max(...stored.map((item) => item.name.length))).toBe(255)
  })

  it('serves ten thousand goods in ten pages', async () => {
    service.assortmentSync({ generate: { count: 10000 } })
    await syncAssortmentNow()
    expect(syncRequests()).toHaveLength(10)
    expect(assortmentStatus().count).toBe(10000)
    expect(findLocalAssortment('4600000010000')?.name).toBe('Товар 10000')
    await clearAssortmentBase()
    expect(await countItems()).toBe(0)
  }, 60000)
})
