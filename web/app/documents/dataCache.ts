// The local copy of document lists and of recently opened documents' contents,
// so that both are there without a connection. localStorage is small: lists
// keep their first rows only, documents the newest few, and a full storage
// gives up the oldest documents before it gives up a write.
import { isRecord, own } from '../wire/fields'
import { currentAccountKey } from '../accounts/currentAccount'
import { type DocumentPosition, type StockDocument } from './records'
import { workStorage } from '../storage/workStorage'

const PREFIX = 'vn_cache:'
const LIST = 'list:'
const DOC = 'doc:'
export const CACHE_LIFETIME_MS = 7 * 24 * 60 * 60 * 1000
export const LIST_CACHE_ROWS = 500
export const DOCUMENT_ENTRIES_MAX = 20
const EVICT_TO = 10

export interface DataCacheEntry<T> {
  cachedAt: number
  data: T
}

function storage(): Storage | null {
  try {
    return workStorage() ?? null
  } catch {
    return null
  }
}

const listKey = (type: string) => `${PREFIX}${LIST}${currentAccountKey()}:${type}`
const documentKey = (id: string) => `${PREFIX}${DOC}${currentAccountKey()}:${id}`

function parse(text: string | null): DataCacheEntry<unknown> | null {
  if (text === null) return null
  try {
    const value: unknown = JSON.parse(text)
    if (!isRecord(value)) return null
    const cachedAt = own(value, 'cachedAt')
    if (typeof cachedAt !== 'number' || !Number.isFinite(cachedAt)) return null
    return { cachedAt, data: own(value, 'data') }
  } catch {
    return null
  }
}

/** Past its lifetime, or of no readable time. */
const expired = (cachedAt: number, now: number) => !(now - cachedAt <= CACHE_LIFETIME_MS)

function read(key: string, now: number): DataCacheEntry<unknown> | null {
  const store = storage()
  if (!store) return null
  try {
    const entry = parse(store.getItem(key))
    if (entry && expired(entry.cachedAt, now)) {
      store.removeItem(key)
      return null
    }
    return entry
  } catch {
    return null
  }
}

function keysOf(store: Storage): string[] {
  const keys: string[] = []
  for (let i = 0; i < store.length; i++) {
    const key = store.key(i)
    if (key !== null && key.startsWith(PREFIX)) keys.push(key)
  }
  return keys
}

// Entries are written with their time first, so the time of a cached
// document of thousands of positions is read from the head of its text
// instead of parsing all of it; an entry written otherwise is parsed.
const ENTRY_HEAD = /^\{"cachedAt":(-?\d+(?:\.\d+)?(?:[eE][+-]?\d+)?),"data":/
const ENTRY_HEAD_LENGTH = 64

function cachedAtOf(text: string | null): number {
  if (text === null) return -Infinity
  const head = ENTRY_HEAD.exec(text.slice(0, ENTRY_HEAD_LENGTH))
  if (head) return Number(head[1])
  return parse(text)?.cachedAt ?? -Infinity
}

/** The given entries newest first; unreadable ones count as oldest. */
function newestFirst(store: Storage, keys: string[]): { key: string; cachedAt: number }[] {
  return keys
    .map((key) => ({ key, cachedAt: cachedAtOf(store.getItem(key)) }))
    .sort((a, b) => b.cachedAt - a.cachedAt)
}

/** Cuts the document entries to the newest `keep`, never dropping `spare`; returns how many went. */
export function evictDocumentEntries(keep: number, spare?: string): number {
  const store = storage()
  if (!store) return 0
  let removed = 0
  try {
    // Entries of every account count toward the limit.
    const others = keysOf(store).filter((key) => key.startsWith(PREFIX + DOC) && key !== spare)
    const room = Math.max(0, spare !== undefined && store.getItem(spare) !== null ? keep - 1 : keep)
    if (others.length <= room) return 0
    for (const entry of newestFirst(store, others).slice(room)) {
      store.removeItem(entry.key)
      removed++
    }
  } catch {
    // What could not be removed stays; the next purge tries again.
  }
  return removed
}

function write(key: string, data: unknown): boolean {
  const store = storage()
  if (!store) return false
  const text = JSON.stringify({ cachedAt: Date.now(), data })
  try {
    store.setItem(key, text)
    return true
  } catch (first) {
    console.warn('[dataCache] квота переполнена, вытесняю старые записи')
    evictDocumentEntries(EVICT_TO)
    try {
      store.setItem(key, text)
      return true
    } catch {
      console.warn('[dataCache] не удалось сохранить даже после вытеснения:', first)
      return false
    }
  }
}

export function readCachedList(type: string, now = Date.now()): DataCacheEntry<StockDocument[]> | null {
  const entry = read(listKey(type), now)
  if (!entry || !Array.isArray(entry.data)) return null
  return { cachedAt: entry.cachedAt, data: entry.data.filter(isRecord) as unknown as StockDocument[] }
}

export function writeCachedList(type: string, documents: readonly StockDocument[]): boolean {
  const rows = documents.slice(0, LIST_CACHE_ROWS).map((document) => {
    const row: StockDocument = { ...document, products: [] }
    delete row.unconfirmed
    return row
  })
  return write(listKey(type), rows)
}

export function readCachedDocument(
  documentId: string,
  now = Date.now(),
): DataCacheEntry<DocumentPosition[]> | null {
  const entry = read(documentKey(documentId), now)
  if (!entry || !Array.isArray(entry.data)) return null
  return { cachedAt: entry.cachedAt, data: entry.data.filter(isRecord) as unknown as DocumentPosition[] }
}

/**
 * When a document was cached, from the head of its entry, without parsing
 * thousands of positions; null when it is not cached or has expired.
 */
export function cachedDocumentTime(documentId: string, now = Date.now()): number | null {
  const store = storage()
  if (!store) return null
  try {
    const cachedAt = cachedAtOf(store.getItem(documentKey(documentId)))
    return expired(cachedAt, now) ? null : cachedAt
  } catch {
    return null
  }
}

function cachedPosition(position: DocumentPosition): DocumentPosition {
  const copy: DocumentPosition = { ...position, checked: 0, status: 'pending' }
  // Inline pictures would fill the storage in a few documents.
  if (copy.imageUrl?.toLowerCase().startsWith('data:')) delete copy.imageUrl
  return copy
}

export function writeCachedDocument(documentId: string, positions: readonly DocumentPosition[]): boolean {
  const key = documentKey(documentId)
  if (!write(key, positions.map(cachedPosition))) return false
  evictDocumentEntries(DOCUMENT_ENTRIES_MAX, key)
  return true
}

/** Before accounts were part of the key: nothing between the kind and the name. */
function isLegacyKey(key: string): boolean {
  const rest = key.slice(PREFIX.length)
  for (const kind of [LIST, DOC]) if (rest.startsWith(kind)) return !rest.slice(kind.length).includes(':')
  return false
}

/** Run once at start: legacy, expired and undated entries go, documents are cut to the limit. */
export function purgeDataCache(now = Date.now()): number {
  const store = storage()
  if (!store) return 0
  let removed = 0
  try {
    // Dated from their heads: the start waits for this, and a cache of
    // large documents would be parsed whole. A tail damaged past a sound head
    // counts as missing when read, and the next copy of it replaces it.
    for (const key of keysOf(store)) {
      const cachedAt = cachedAtOf(store.getItem(key))
      if (isLegacyKey(key) || expired(cachedAt, now)) {
        store.removeItem(key)
        removed++
      }
    }
  } catch {
    // A storage that cannot be read has nothing to purge.
  }
  removed += evictDocumentEntries(DOCUMENT_ENTRIES_MAX)
  if (removed > 0) console.log(`[dataCache] удалено записей: ${removed}`)
  return removed
}
