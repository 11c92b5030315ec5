// The assortment copy in the browser database: one record per goods item
// and a few values under text keys. Every failure comes back as the short
// text the settings show.
import { openDB, type DBSchema, type IDBPDatabase } from 'idb'
import { itemBytes, readStoredItem, type AssortmentItem } from './items'

export const DB_NAME = 'varnoket_assortment'
const ITEMS = 'items'
const META = 'meta'

export interface AssortmentMeta {
  since?: string
  lastSyncAt?: number
  lastFullSyncAt?: number
  scope?: string
}

interface Schema extends DBSchema {
  items: { key: string; value: AssortmentItem }
  meta: { key: string; value: string | number }
}

type Database = IDBPDatabase<Schema>

export const OPEN_FAILED = 'IndexedDB недоступна'
const WRITE_FAILED = 'запись не удалась'
const WRITE_ABORTED = 'запись отменена'
const READ_FAILED = 'чтение справочника не удалось'
const CLEAN_FAILED = 'чистка справочника не удалась'

let opening: Promise<Database> | null = null

export function openAssortmentDb(): Promise<Database> {
  if (opening) return opening
  const attempt = (async () => {
    if (!globalThis.indexedDB) throw new Error(OPEN_FAILED)
    try {
      return await openDB<Schema>(DB_NAME, 1, {
        upgrade(db) {
          db.createObjectStore(ITEMS, { keyPath: 'assortmentId' })
          db.createObjectStore(META)
        },
      })
    } catch (e) {
      console.warn('[справочник] база не открылась:', e)
      throw new Error(OPEN_FAILED, { cause: e })
    }
  })()
  opening = attempt
  // A failed open may succeed later, once storage is available again.
  attempt.catch(() => {
    if (opening === attempt) opening = null
  })
  return attempt
}

function writeError(e: unknown): Error {
  const text = e instanceof DOMException && e.name === 'AbortError' ? WRITE_ABORTED : WRITE_FAILED
  return new Error(text, { cause: e })
}

async function guarded<T>(work: () => Promise<T>, failure: (e: unknown) => Error): Promise<T> {
  try {
    return await work()
  } catch (e) {
    console.warn('[справочник] база:', e)
    throw failure(e)
  }
}

/** The copy as it is read back: its items, their summed size, those to write again cut, and its meta. */
export interface ReadCopy {
  items: AssortmentItem[]
  bytes: number
  /** Items that were kept before their texts were cut. */
  recut: AssortmentItem[]
  /** The copy is larger than maxBytes: reading stopped there. */
  overflow: boolean
  meta: AssortmentMeta
}

/**
 * Reads the copy one item at a time, never whole: an item is cut as it comes
 * and reading stops once the items pass maxBytes.
 */
export async function readCopy(maxBytes: number): Promise<ReadCopy> {
  const db = await openAssortmentDb()
  return guarded(
    async () => {
      const tx = db.transaction([ITEMS, META])
      const copy: ReadCopy = {
        items: [],
        bytes: 0,
        recut: [],
        overflow: false,
        meta: await metaOf(tx.objectStore(META)),
      }
      let cursor = await tx.objectStore(ITEMS).openCursor()
      while (cursor) {
        const read = readStoredItem(cursor.value)
        if (read) {
          copy.items.push(read.item)
          if (read.cut) copy.recut.push(read.item)
          copy.bytes += itemBytes(read.item)
          if (copy.bytes > maxBytes) {
            copy.overflow = true
            break
          }
        }
        cursor = await cursor.continue()
      }
      return copy
    },
    (e) => new Error(READ_FAILED, { cause: e }),
  )
}

async function metaOf(store: {
  get(key: string): Promise<string | number | undefined>
}): Promise<AssortmentMeta> {
  const [since, lastSyncAt, lastFullSyncAt, scope] = await Promise.all([
    store.get('since'),
    store.get('lastSyncAt'),
    store.get('lastFullSyncAt'),
    store.get('scope'),
  ])
  const meta: AssortmentMeta = {}
  if (typeof since === 'string') meta.since = since
  if (typeof lastSyncAt === 'number') meta.lastSyncAt = lastSyncAt
  if (typeof lastFullSyncAt === 'number') meta.lastFullSyncAt = lastFullSyncAt
  if (typeof scope === 'string') meta.scope = scope
  return meta
}

export async function readMeta(): Promise<AssortmentMeta> {
  const db = await openAssortmentDb()
  return guarded(
    () => metaOf(db.transaction(META).store),
    (e) => new Error(READ_FAILED, { cause: e }),
  )
}

export async function readSince(): Promise<string | undefined> {
  const db = await openAssortmentDb()
  return guarded(
    async () => {
      const since = await db.get(META, 'since')
      return typeof since === 'string' ? since : undefined
    },
    (e) => new Error(READ_FAILED, { cause: e }),
  )
}

/** One page of a download: its items written and its removed ids deleted together. */
export async function storePage(items: AssortmentItem[], deleted: string[]): Promise<void> {
  const db = await openAssortmentDb()
  await guarded(async () => {
    const tx = db.transaction(ITEMS, 'readwrite')
    const writes: Promise<unknown>[] = []
    for (const id of deleted) writes.push(tx.store.delete(id))
    for (const item of items) writes.push(tx.store.put(item))
    await Promise.all([...writes, tx.done])
  }, writeError)
}

/** Deletes the items of these ids in one transaction. */
export async function deleteItems(ids: string[]): Promise<void> {
  const db = await openAssortmentDb()
  await guarded(async () => {
    const tx = db.transaction(ITEMS, 'readwrite')
    await Promise.all([...ids.map((id) => tx.store.delete(id)), tx.done])
  }, writeError)
}

export async function countItems(): Promise<number> {
  const db = await openAssortmentDb()
  return guarded(
    () => db.count(ITEMS),
    (e) => new Error(READ_FAILED, { cause: e }),
  )
}

export async function writeMeta(meta: AssortmentMeta): Promise<void> {
  const db = await openAssortmentDb()
  await guarded(async () => {
    const tx = db.transaction(META, 'readwrite')
    const writes: Promise<unknown>[] = []
    for (const [key, value] of Object.entries(meta)) {
      if (value !== undefined) writes.push(tx.store.put(value as string | number, key))
    }
    await Promise.all([...writes, tx.done])
  }, writeError)
}

export async function clearEverything(): Promise<void> {
  const db = await openAssortmentDb()
  await guarded(
    async () => {
      const tx = db.transaction([ITEMS, META], 'readwrite')
      await Promise.all([tx.objectStore(ITEMS).clear(), tx.objectStore(META).clear(), tx.done])
    },
    (e) => new Error(CLEAN_FAILED, { cause: e }),
  )
}

/** Closes and forgets the open connection; for tests that replace the database. */
export async function closeAssortmentDb(): Promise<void> {
  const open = opening
  opening = null
  await open?.then(
    (db) => db.close(),
    () => undefined,
  )
}
