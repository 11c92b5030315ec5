// Key-value store files of the page. Inside the shell each store is a file
// in the application's data folder, written by the shell shortly after the
// last change, at once on save() and again when the application ends.
// Outside the shell local storage keys of the same names take their place.
import { insideShell, invoke } from './invoke'
import { plainCopy } from './plainCopy'

export interface KeyValueStore {
  get<T = unknown>(key: string): Promise<T | undefined>
  set(key: string, value: unknown): Promise<void>
  has(key: string): Promise<boolean>
  delete(key: string): Promise<boolean>
  clear(): Promise<void>
  reset(): Promise<void>
  keys(): Promise<string[]>
  values(): Promise<unknown[]>
  entries(): Promise<[string, unknown][]>
  length(): Promise<number>
  reload(): Promise<void>
  save(): Promise<void>
  /** The name an unreadable file of this store was set aside under when it started afresh; answered once. */
  setAside(): Promise<string | null>
}

class ShellStore implements KeyValueStore {
  constructor(private readonly rid: number) {}

  private call<T>(operation: string, args: Record<string, unknown> = {}): Promise<T> {
    return invoke<T>(`plugin:store|${operation}`, { rid: this.rid, ...args })
  }

  async get<T = unknown>(key: string): Promise<T | undefined> {
    const answer = await this.call<{ exists: boolean; value: T }>('get', { key })
    return answer.exists ? answer.value : undefined
  }
  async set(key: string, value: unknown): Promise<void> {
    await this.call('set', { key, value })
  }
  has(key: string): Promise<boolean> {
    return this.call('has', { key })
  }
  delete(key: string): Promise<boolean> {
    return this.call('delete', { key })
  }
  async clear(): Promise<void> {
    await this.call('clear')
  }
  async reset(): Promise<void> {
    await this.call('reset')
  }
  keys(): Promise<string[]> {
    return this.call('keys')
  }
  values(): Promise<unknown[]> {
    return this.call('values')
  }
  entries(): Promise<[string, unknown][]> {
    return this.call('entries')
  }
  length(): Promise<number> {
    return this.call('length')
  }
  async reload(): Promise<void> {
    await this.call('reload')
  }
  async save(): Promise<void> {
    await this.call('save')
  }
  setAside(): Promise<string | null> {
    return this.call('set_aside')
  }
}

// Values are kept as JSON text; an entry that is not JSON (written by hand
// or by an older page) reads as the plain text it holds.
function decode(raw: string): unknown {
  try {
    return JSON.parse(raw)
  } catch {
    return raw
  }
}

/**
 * The browser's stand-in: each key of the store is the local storage key of
 * the same name. The store knows the keys of its defaults and those it
 * wrote; local storage is shared with the rest of the page, so keys(),
 * clear() and the like cover only those.
 */
class LocalStorageStore implements KeyValueStore {
  private readonly known = new Set<string>()

  constructor(private readonly defaults: Record<string, unknown>) {
    for (const key of Object.keys(defaults)) this.known.add(key)
  }

  private raw(key: string): string | null {
    return globalThis.localStorage.getItem(key)
  }

  async get<T = unknown>(key: string): Promise<T | undefined> {
    const raw = this.raw(key)
    if (raw !== null) return decode(raw) as T
    return Object.hasOwn(this.defaults, key) ? (plainCopy(this.defaults[key]) as T) : undefined
  }
  async set(key: string, value: unknown): Promise<void> {
    globalThis.localStorage.setItem(key, JSON.stringify(value ?? null))
    this.known.add(key)
  }
  async has(key: string): Promise<boolean> {
    return this.raw(key) !== null || Object.hasOwn(this.defaults, key)
  }
  async delete(key: string): Promise<boolean> {
    const existed = await this.has(key)
    globalThis.localStorage.removeItem(key)
    this.known.delete(key)
    return existed
  }
  async clear(): Promise<void> {
    for (const key of this.known) globalThis.localStorage.removeItem(key)
    this.known.clear()
  }
  async reset(): Promise<void> {
    await this.clear()
    for (const key of Object.keys(this.defaults)) this.known.add(key)
  }
  async keys(): Promise<string[]> {
    const keys: string[] = []
    for (const key of this.known) if (await this.has(key)) keys.push(key)
    return keys
  }
  async values(): Promise<unknown[]> {
    return (await this.entries()).map(([, value]) => value)
  }
  async entries(): Promise<[string, unknown][]> {
    const out: [string, unknown][] = []
    for (const key of await this.keys()) out.push([key, await this.get(key)])
    return out
  }
  async length(): Promise<number> {
    return (await this.keys()).length
  }
  async reload(): Promise<void> {}
  async save(): Promise<void> {}
  async setAside(): Promise<string | null> {
    return null
  }
}

/** Opens the store file (a plain file name); a missing file gives an empty store. */
export async function loadStore(
  file: string,
  defaults: Record<string, unknown> = {},
): Promise<KeyValueStore> {
  if (!insideShell()) return new LocalStorageStore(defaults)
  const rid = await invoke<number>('plugin:store|load', { path: file, defaults })
  return new ShellStore(rid)
}
