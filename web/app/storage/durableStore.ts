// A copy of what the worker is told is saved, kept where a crash cannot take
// it: this engine writes localStorage to disk only in delayed batches, while
// an IndexedDB transaction that has completed is on disk.
import { plainCopy } from '../shell/plainCopy'
import { noteDurableWrite } from './keptWorkHealth'
import { memoryDurable } from './workStorage'

const DB_NAME = 'varnoket_durable'
const STORE = 'kv'

/** How the first opening of this page found the database. */
export type DurableStart = 'existing' | 'created' | 'failed' | 'absent'

let opening: Promise<IDBDatabase> | null = null
let start: Promise<DurableStart> | null = null
let frame: HTMLIFrameElement | null = null
let lost = false
let everOpened = false

// When the engine's network process dies it is restarted, but every
// document that used IndexedDB before keeps its dead link to the storage
// ("Connection to Indexed Database server lost"), new connections included.
// A new document gets a live one: an empty same-origin frame, kept while
// its factory is in use.
function factory(): IDBFactory {
  if (!lost) return frame?.contentWindow?.indexedDB ?? globalThis.indexedDB
  lost = false
  frame?.remove()
  frame = document.createElement('iframe')
  frame.hidden = true
  frame.setAttribute('aria-hidden', 'true')
  document.body.append(frame)
  return frame.contentWindow?.indexedDB ?? globalThis.indexedDB
}

// A connection is dropped when it fails to open (a read-only or full data
// folder may be mended) and when the engine closes it; the next use opens
// a new one.
function database(): Promise<IDBDatabase> {
  if (opening) return opening
  let created = false
  const request = factory().open(DB_NAME, 1)
  request.addEventListener('upgradeneeded', (event) => {
    created = event.oldVersion === 0
    request.result.createObjectStore(STORE)
  })
  const attempt = result(request)
  opening = attempt
  const outcome = attempt.then(
    (db): DurableStart => {
      everOpened = true
      db.addEventListener('close', () => {
        console.warn('[durable] соединение с хранилищем закрыто, откроем заново')
        lost = true
        forget(attempt)
      })
      return created ? 'created' : 'existing'
    },
    (e: unknown): DurableStart => {
      console.warn('[durable] хранилище недоступно:', e)
      // A link that worked and now fails to open is the dead one.
      if (everOpened) lost = true
      forget(attempt)
      return 'failed'
    },
  )
  start ??= outcome
  return attempt
}

function forget(attempt: Promise<IDBDatabase>): void {
  if (opening !== attempt) return
  opening = null
  void attempt.then((db) => db.close()).catch(() => {})
}

// The frame's IndexedDB answers with objects of its own realm, which the
// wrapper library does not recognise; these few plain helpers work with both.
function result<T>(request: IDBRequest<T>): Promise<T> {
  return new Promise((resolve, reject) => {
    request.onsuccess = () => resolve(request.result)
    request.onerror = () => reject(request.error)
  })
}

function completion(tx: IDBTransaction): Promise<void> {
  return new Promise((resolve, reject) => {
    tx.oncomplete = () => resolve()
    tx.onerror = () => reject(tx.error)
    tx.onabort = () => reject(tx.error ?? new Error('transaction aborted'))
  })
}

// A transaction on a connection that died under it fails (InvalidStateError
// at once, or an abort later); one more try on a fresh connection. The
// answer counts once the transaction has completed.
async function withStore<T>(
  mode: IDBTransactionMode,
  use: (store: IDBObjectStore) => Promise<T> | T,
): Promise<T> {
  for (let attempt = 0; ; attempt++) {
    const connection = database()
    try {
      const tx = (await connection).transaction(STORE, mode)
      const [value] = await Promise.all([use(tx.objectStore(STORE)), completion(tx)])
      return value
    } catch (e) {
      forget(connection)
      if (attempt >= 1) throw e
    }
  }
}

const hasIndexedDB = (): boolean => Boolean(globalThis.indexedDB)

// Writes of one key land in the order they were asked for, also when one
// of them had to wait for a fresh connection.
const tails = new Map<string, Promise<unknown>>()

function inOrder<T>(key: string, write: () => Promise<T>): Promise<T> {
  const run = (tails.get(key) ?? Promise.resolve()).then(write, write)
  const tail = run.catch(() => {})
  tails.set(key, tail)
  void tail.then(() => {
    if (tails.get(key) === tail) tails.delete(key)
  })
  return run
}

/**
 * Resolves true once the value is on disk, false where this page has no
 * durable storage at all; rejects when the copy could not be made.
 */
export function durableWrite(key: string, value: unknown): Promise<boolean> {
  const memory = memoryDurable()
  if (memory) {
    memory.set(key, plainCopy(value))
    return Promise.resolve(true)
  }
  if (!hasIndexedDB()) return Promise.resolve(false)
  return inOrder(key, async () => {
    try {
      await withStore('readwrite', (store) => result(store.put(plainCopy(value), key)))
    } catch (e) {
      noteDurableWrite(false)
      throw e
    }
    noteDurableWrite(true)
    return true
  })
}

export async function durableRead(key: string): Promise<unknown> {
  const memory = memoryDurable()
  if (memory) return plainCopy(memory.get(key))
  if (!hasIndexedDB()) return undefined
  return withStore('readonly', (store) => result(store.get(key)))
}

export async function durableDelete(key: string): Promise<void> {
  const memory = memoryDurable()
  if (memory) {
    memory.delete(key)
    return
  }
  if (!hasIndexedDB()) return
  await inOrder(key, () => withStore('readwrite', (store) => result(store.delete(key))))
}

/** Every stored key that starts with the prefix, with its value. */
export async function durableEntries(prefix: string): Promise<[string, unknown][]> {
  const memory = memoryDurable()
  if (memory) return [...memory].filter(([key]) => key.startsWith(prefix)).map(([k, v]) => [k, plainCopy(v)])
  if (!hasIndexedDB()) return []
  const range = IDBKeyRange.bound(prefix, prefix + '\uffff')
  return withStore('readonly', async (store) => {
    const [keys, values] = await Promise.all([result(store.getAllKeys(range)), result(store.getAll(range))])
    return keys.map((key, i): [string, unknown] => [String(key), values[i]])
  })
}

/** How this page's first opening found the durable copy. */
export function durableStart(): Promise<DurableStart> {
  if (memoryDurable() || !hasIndexedDB()) return Promise.resolve('absent')
  if (!start) void database().catch(() => {})
  return start ?? Promise.resolve('absent')
}

/** Forgets the open connection; for tests that replace the database. */
export function closeDurableStore(): void {
  void opening?.then((db) => db.close()).catch(() => {})
  opening = null
  start = null
}
