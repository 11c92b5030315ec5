// A copy of what the worker is told is saved, kept where a crash cannot take
// it: this engine writes localStorage to disk only in delayed batches, while
// an IndexedDB transaction that has completed is on disk.
import { openDB, type IDBPDatabase } from 'idb'
import { plainCopy } from '../shell/plainCopy'
import { memoryDurable } from '../storage/workStorage'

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
  const memory = memoryDurable()
  if (memory) {
    memory.set(key, plainCopy(value))
    return true
  }
  const db = await database()
  if (!db) return false
  const tx = db.transaction(STORE, 'readwrite')
  await Promise.all([tx.store.put(plainCopy(value), key), tx.done])
  return true
}

export async function durableRead(key: string): Promise<unknown> {
  const memory = memoryDurable()
  if (memory) return plainCopy(memory.get(key))
  const db = await database()
  return db ? db.get(STORE, key) : undefined
}

export async function durableDelete(key: string): Promise<void> {
  const memory = memoryDurable()
  if (memory) {
    memory.delete(key)
    return
  }
  const db = await database()
  if (db) await db.delete(STORE, key)
}

/** Every stored key that starts with the prefix, with its value. */
export async function durableEntries(prefix: string): Promise<[string, unknown][]> {
  const memory = memoryDurable()
  if (memory) return [...memory].filter(([key]) => key.startsWith(prefix)).map(([k, v]) => [k, plainCopy(v)])
  const db = await database()
  if (!db) return []
  const range = IDBKeyRange.bound(prefix, prefix + '\uffff')
  const tx = db.transaction(STORE)
  const [keys, values] = await Promise.all([tx.store.getAllKeys(range), tx.store.getAll(range)])
  return keys.map((key, i) => [String(key), values[i]])
}

/** Forgets the open connection; for tests that replace the database. */
export function closeDurableStore(): void {
  void opening?.then((db) => db?.close())
  opening = null
}
