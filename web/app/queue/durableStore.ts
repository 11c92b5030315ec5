// A copy of what the worker is told is saved, kept where a crash cannot take
// it: this engine writes localStorage to disk only in delayed batches, while
// an IndexedDB transaction that has completed is on disk.
import { openDB, type IDBPDatabase } from 'idb'

const DB_NAME = 'varnoket_durable'
const STORE = 'kv'

let opening: Promise<IDBPDatabase | null> | null = null

function database(): Promise<IDBPDatabase | null> {
  opening ??= globalThis.indexedDB
    ? openDB(DB_NAME, 1, {
        upgrade(db) {
          db.createObjectStore(STORE)
        },
      }).catch((e: unknown) => {
        console.warn('[durable] хранилище недоступно:', e)
        return null
      })
    : Promise.resolve(null)
  return opening
}

/** Resolves once the value is on disk; false when there is no durable storage here. */
export async function durableWrite(key: string, value: unknown): Promise<boolean> {
  const db = await database()
  if (!db) return false
  const tx = db.transaction(STORE, 'readwrite')
  await Promise.all([tx.store.put(value, key), tx.done])
  return true
}

export async function durableRead(key: string): Promise<unknown> {
  const db = await database()
  return db ? db.get(STORE, key) : undefined
}

/** Forgets the open connection; for tests that replace the database. */
export function closeDurableStore(): void {
  void opening?.then((db) => db?.close())
  opening = null
}
