// Where the worker's own work is kept: localStorage and its durable copy in
// normal work, memory alone while a demo plays, so that sample work never
// mixes with the real send queue, completions, scan progress or sign log.

/** A Storage that lives and dies with the page. */
export class MemoryStorage implements Storage {
  private readonly values: Map<string, string>

  constructor(
    entries: Iterable<[string, string]> = [],
    private readonly changed: () => void = () => {},
  ) {
    this.values = new Map(entries)
  }

  get length(): number {
    return this.values.size
  }

  entries(): IterableIterator<[string, string]> {
    return this.values.entries()
  }

  key(index: number): string | null {
    return [...this.values.keys()][index] ?? null
  }

  getItem(key: string): string | null {
    return this.values.get(key) ?? null
  }

  setItem(key: string, value: string): void {
    this.values.set(key, String(value))
    this.changed()
  }

  removeItem(key: string): void {
    this.values.delete(key)
    this.changed()
  }

  clear(): void {
    this.values.clear()
    this.changed()
  }
}

/** The durable copy's stand-in, which tells of every change as the local one does. */
class MemoryDurable extends Map<string, unknown> {
  constructor(
    entries: Iterable<[string, unknown]>,
    private readonly changed: () => void,
  ) {
    super()
    for (const [key, value] of entries) super.set(key, value)
  }

  override set(key: string, value: unknown): this {
    super.set(key, value)
    this.changed()
    return this
  }

  override delete(key: string): boolean {
    const had = super.delete(key)
    this.changed()
    return had
  }
}

/** What the memory holds, as plain data: both copies, key by key. */
export interface MemoryWork {
  local: [string, string][]
  durable: [string, unknown][]
}

let memory: { local: MemoryStorage; durable: MemoryDurable } | null = null

/**
 * From now on work is kept in memory (true), starting from `from` when given
 * and telling `changed` of every write; or again where it survives a restart
 * (false).
 */
export function keepWorkInMemory(
  on: boolean,
  from: MemoryWork | null = null,
  changed: () => void = () => {},
): void {
  memory = on
    ? {
        local: new MemoryStorage(from?.local, changed),
        durable: new MemoryDurable(from?.durable ?? [], changed),
      }
    : null
}

/** What the memory holds now; null while work is kept where it survives a restart. */
export function memoryWork(): MemoryWork | null {
  return memory && { local: [...memory.local.entries()], durable: [...memory.durable.entries()] }
}

export function workStorage(): Storage {
  return memory?.local ?? globalThis.localStorage
}

/** The stand-in for the durable copy while work is kept in memory; null otherwise. */
export function memoryDurable(): Map<string, unknown> | null {
  return memory?.durable ?? null
}
