// The account's assortment kept on this device: the database copy, the
// in-memory map that answers scans at once, the download runs and the
// status the settings show. A copy belongs to one account only.
import { reactive } from 'vue'
import {
  REPLY_TOO_LARGE,
  REPLY_TOO_LARGE_TEXT,
  command,
  frameCharsOf,
  refusalReply,
  type Reply,
} from '../realtime'
import { parseMarkCode, withoutLeadingZeros } from '../scanning/markCode'
import {
  clearEverything,
  countItems,
  deleteItems,
  readCopy,
  readSince,
  storePage,
  writeMeta,
} from './database'
import { itemBytes, lookupKeys, readItem, type AssortmentItem } from './items'
import { statusLine, type AssortmentStatus } from './statusText'
import { PAGE_LIMIT, PAGE_SIZE, answerMessage, decideSyncStep } from './syncStep'
import { messageOf } from '../words/messageOf'

export const FULL_SYNC_AFTER_MS = 7 * 24 * 3600 * 1000
export const LOAD_FAILED = 'локальная база не открылась'

/**
 * The copy's bounds: the page's database is shared with the send queue, so
 * the copy never grows into the room the queue needs, and it is read back
 * into memory at every start. An honest item takes a few hundred bytes, so
 * 64 MiB is a few hundred thousand goods, more than one run can fetch.
 */
export const MAX_COPY_BYTES = 64 * 1024 * 1024
export const MAX_COPY_ITEMS = PAGE_LIMIT * PAGE_SIZE
/** One answer page's bounds: a page of a thousand honest goods is well under a million characters. */
export const MAX_PAGE_CHARS = 4 * 1024 * 1024
export const MAX_PAGE_ITEMS = 10 * PAGE_SIZE

/** How a page over its bounds, or one the copy has no room for, is answered. */
const TOO_LARGE: Reply = { error: REPLY_TOO_LARGE_TEXT, errorCode: REPLY_TOO_LARGE }

const status = reactive<AssortmentStatus>({
  count: 0,
  lastSyncAt: null,
  syncing: false,
  waitingSec: null,
  error: null,
  bytes: 0,
})

/** Every item by id with its size, and the lookup keys pointing at items. */
const byId = new Map<string, { item: AssortmentItem; bytes: number }>()
const lookup = new Map<string, AssortmentItem>()
/** The summed size of the items in the map. */
let copyBytes = 0
let lastFullSyncAt: number | null = null
let storedScope: string | null = null
let loading: Promise<void> | null = null
let running: Promise<void> | null = null
let preparing = 0
/** Grows with every clearing, so that a run begun before it stores nothing after it. */
let generation = 0

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms))

function putInMap(item: AssortmentItem): void {
  const before = byId.get(item.assortmentId)
  if (before) takeOutOfMap(before.item)
  const bytes = itemBytes(item)
  byId.set(item.assortmentId, { item, bytes })
  copyBytes += bytes
  for (const key of lookupKeys(item)) lookup.set(key, item)
}

function takeOutOfMap(item: AssortmentItem): void {
  const entry = byId.get(item.assortmentId)
  if (entry) copyBytes -= entry.bytes
  byId.delete(item.assortmentId)
  for (const key of lookupKeys(item)) if (lookup.get(key) === item) lookup.delete(key)
}

function emptyMap(): void {
  byId.clear()
  lookup.clear()
  copyBytes = 0
}

export function assortmentStatus(): AssortmentStatus {
  return status
}

export function assortmentStatusText(now: number): string {
  return statusLine(status, now)
}

/**
 * Opens the database and fills the map, once per page life. A copy over its
 * bounds (kept before they held) is emptied, not read on; items kept before
 * their texts were cut are written again cut.
 */
export function ensureAssortmentLoaded(): Promise<void> {
  loading ??= (async () => {
    try {
      const copy = await readCopy(MAX_COPY_BYTES)
      if (copy.overflow || copy.items.length > MAX_COPY_ITEMS) {
        console.warn('[справочник] локальная копия больше предела — убираем ее')
        await clearEverything()
        return
      }
      const { items, meta } = copy
      for (const item of items) putInMap(item)
      status.count = items.length
      status.lastSyncAt = meta.lastSyncAt ?? null
      status.bytes = copyBytes
      lastFullSyncAt = meta.lastFullSyncAt ?? null
      storedScope = meta.scope ?? null
      console.log(`[справочник] в локальной базе товаров: ${items.length}`)
      if (copy.recut.length > 0) {
        console.log(`[справочник] товаров с урезанными текстами: ${copy.recut.length} — записываем заново`)
        await storePage(copy.recut, [])
      }
    } catch (e) {
      console.warn('[справочник] база не загрузилась:', e)
      status.error = LOAD_FAILED
    }
  })()
  return loading
}

export function findLocalAssortment(code: string): AssortmentItem | null {
  // Until identification has confirmed the account, the copy may be another's.
  if (lookup.size === 0 || preparing > 0) return null
  const keys = [code, withoutLeadingZeros(code)]
  const mark = parseMarkCode(code)
  if (mark) keys.push(mark.gtin, mark.gtinRaw)
  for (const key of keys) {
    if (!key) continue
    const item = lookup.get(key)
    if (item) return item
  }
  return null
}

export async function clearAssortmentBase(): Promise<void> {
  generation += 1
  await clearEverything()
  emptyMap()
  lastFullSyncAt = null
  storedScope = null
  Object.assign(status, { count: 0, lastSyncAt: null, waitingSec: null, error: null, bytes: 0 })
}

/** After each identification: the copy is kept only when allowed, and only for this account. */
export async function prepareAssortment(options: { allowed: boolean; scope: unknown }): Promise<void> {
  preparing += 1
  try {
    await ensureAssortmentLoaded()
    if (!options.allowed) {
      if (byId.size > 0) {
        console.log('[справочник] возможность выключена — убираем локальную копию')
        await clearAssortmentBase()
      }
      return
    }
    const scope = typeof options.scope === 'string' ? options.scope : ''
    if (!scope || scope === storedScope) return
    if (storedScope !== null) {
      console.log('[справочник] сменился аккаунт — локальную копию убираем')
      await clearAssortmentBase()
    }
    await writeMeta({ scope })
    storedScope = scope
  } catch (e) {
    console.warn('[справочник] подготовка не удалась:', e)
    status.error = messageOf(e)
  } finally {
    preparing -= 1
  }
}

/** One download run; calls made while a run is going share it. */
export function syncAssortmentNow(full = false): Promise<void> {
  running ??= downloadRun(full).finally(() => (running = null))
  return running
}

class RunStopped extends Error {}

async function downloadRun(askedFull: boolean): Promise<void> {
  try {
    await ensureAssortmentLoaded()
    const started = generation
    const t = Date.now()
    const full =
      askedFull || byId.size === 0 || lastFullSyncAt === null || t - lastFullSyncAt >= FULL_SYNC_AFTER_MS
    Object.assign(status, { syncing: true, waitingSec: null, error: null })
    let since = full ? undefined : await readSince()
    let cursor: string | undefined
    let pages = 0
    let records = 0
    let retries = 0
    let reachedEnd = false
    // A page is written while the next one travels; its failure stops the run at the next answer.
    let writing: Promise<unknown> = Promise.resolve(null)
    const written = async () => {
      const failure = await writing
      if (failure) throw failure
    }
    while (pages < PAGE_LIMIT) {
      // A refusal decides the next step like any page: a pause it asks for, or the end of the run.
      const answer = withinBounds(
        await command('assortmentSync', { since, cursor, limit: PAGE_SIZE }).catch(refusalReply),
      )
      await written()
      if (generation !== started) throw new RunStopped()
      const step = decideSyncStep(answer, retries)
      if (step.kind === 'fail') {
        status.error = answerMessage(answer) || step.text
        status.syncing = false
        console.warn('[справочник] выгрузка остановлена:', status.error)
        return
      }
      if (step.kind === 'wait') {
        retries += 1
        status.waitingSec = Math.ceil(step.seconds)
        console.log(
          `[справочник] ждём ${status.waitingSec} с и повторяем ту же страницу (попытка ${retries})`,
        )
        await sleep(step.seconds * 1000)
        status.waitingSec = null
        if (generation !== started) throw new RunStopped()
        continue
      }
      retries = 0
      const page = readAnswerPage(answer, t)
      if (!copyHasRoomFor(page)) {
        status.error = REPLY_TOO_LARGE_TEXT
        status.syncing = false
        console.warn('[справочник] копия вышла бы больше предела — выгрузка остановлена')
        return
      }
      writing = storePageInCopy(page, started).then(
        () => null,
        (e: unknown) => e,
      )
      records += page.items.length
      since = nextSince(answer, page.items, since)
      pages += 1
      if (step.kind === 'done') {
        reachedEnd = true
        break
      }
      cursor = answer.cursor as string
    }
    await written()
    if (generation !== started) throw new RunStopped()
    if (!reachedEnd) {
      console.log(`[справочник] остановились на ${pages} страницах — сервер продолжает отдавать курсор`)
    }
    if (full && reachedEnd) {
      // The map holds what the database holds, so the goods no longer listed
      // are found without reading 100,000 records back.
      const removed = [...byId.values()].filter((e) => e.item.syncedAt !== t).map((e) => e.item)
      await deleteItems(removed.map((item) => item.assortmentId))
      for (const item of removed) takeOutOfMap(item)
      if (removed.length > 0) console.log(`[справочник] убрано исчезнувших товаров: ${removed.length}`)
    }
    let count = status.count
    try {
      count = await countItems()
    } catch (e) {
      console.warn('[справочник] число товаров не прочитано:', e)
    }
    const end = Date.now()
    if (full && reachedEnd) lastFullSyncAt = end
    await writeMeta({ since, lastSyncAt: end, lastFullSyncAt: lastFullSyncAt ?? undefined })
    Object.assign(status, {
      count,
      lastSyncAt: end,
      bytes: copyBytes,
      syncing: false,
      waitingSec: null,
      error: null,
    })
    const seconds = Math.round((end - t) / 100) / 10
    console.log(
      `[справочник] ${full ? 'полная выгрузка' : 'подкачка'}: страниц ${pages}, записей ${records}, всего товаров ${count}, заняла ${seconds} с`,
    )
  } catch (e) {
    if (e instanceof RunStopped) {
      console.log('[справочник] копия убрана во время выгрузки — выгрузка остановлена')
      Object.assign(status, { syncing: false, waitingSec: null })
      return
    }
    status.error = messageOf(e)
    status.syncing = false
    status.waitingSec = null
    console.warn('[справочник] подкачка не удалась:', e)
  }
}

/** The answer, or the too-large refusal when it is over a page's bounds. */
function withinBounds(answer: Reply): Reply {
  const items = Array.isArray(answer.items) ? answer.items.length : 0
  if (frameCharsOf(answer) <= MAX_PAGE_CHARS && items <= MAX_PAGE_ITEMS) return answer
  console.warn('[справочник] страница выгрузки больше предела — не принята')
  return TOO_LARGE
}

interface AnswerPage {
  items: AssortmentItem[]
  deleted: string[]
}

function readAnswerPage(answer: Reply, t: number): AnswerPage {
  const items = (Array.isArray(answer.items) ? answer.items : [])
    .map((raw) => readItem(raw, t))
    .filter((item) => item !== null)
  const deleted = (Array.isArray(answer.deleted) ? answer.deleted : []).filter(
    (id): id is string => typeof id === 'string' && id !== '',
  )
  return { items, deleted }
}

/** Whether the copy stays within its bounds once the page is stored. */
function copyHasRoomFor(page: AnswerPage): boolean {
  let bytes = copyBytes
  let count = byId.size
  const replaced = (id: string) => {
    const entry = byId.get(id)
    if (!entry) return
    bytes -= entry.bytes
    count -= 1
  }
  for (const id of page.deleted) replaced(id)
  for (const item of page.items) {
    replaced(item.assortmentId)
    bytes += itemBytes(item)
    count += 1
  }
  return bytes <= MAX_COPY_BYTES && count <= MAX_COPY_ITEMS
}

async function storePageInCopy(page: AnswerPage, started: number): Promise<void> {
  await storePage(page.items, page.deleted)
  // A copy cleared meanwhile stays empty.
  if (generation !== started) return
  for (const id of page.deleted) {
    const entry = byId.get(id)
    if (entry) takeOutOfMap(entry.item)
  }
  for (const item of page.items) putInMap(item)
}

function nextSince(answer: Reply, items: AssortmentItem[], since: string | undefined): string | undefined {
  if (typeof answer.serverTime === 'string' && answer.serverTime) return answer.serverTime
  let latest = ''
  for (const item of items) if (item.updatedAt > latest) latest = item.updatedAt
  return latest || since
}

/** Back to a page that never loaded anything; for tests. */
export function resetAssortmentForTests(): void {
  emptyMap()
  lastFullSyncAt = null
  storedScope = null
  loading = null
  running = null
  preparing = 0
  generation += 1
  Object.assign(status, {
    count: 0,
    lastSyncAt: null,
    syncing: false,
    waitingSec: null,
    error: null,
    bytes: 0,
  })
}
