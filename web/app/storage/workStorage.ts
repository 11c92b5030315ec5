// Where the worker's own work is kept: localStorage and its durable copy in
// normal work, memory alone while a demo plays, so that sample work never
// mixes with the real send queue, completions, scan progress or sign log.

/** A Storage that lives and dies with the page. */
export class MemoryStorage implements Storage {
  private readonly values = new Map<string, string>()

  get length(): number {
    return this.values.size
  }

  key(index: number): string | null {
    return [...this.values.keys()][index] ?? null
  }

  getItem(key: string): string | null {
    return this.values.get(key) ?? null
  }

  setItem(key: string, value: string): void {
    this.values.set(key, String(value))
  }

  removeItem(key: string): void {
    this.values.delete(key)
  }

  clear(): void {
    this.values.clear()
  }
}

interface MemoryWork {
  local: MemoryStorage
  durable: Map<string, unknown>
}

let memory: MemoryWork | null = null

/** From now on work is kept in fresh memory (true), or again where it survives a restart (false). */
export function keepWorkInMemory(on: boolean): void {
  memory = on ? { local: new MemoryStorage(), durable: new Map() } : null
}

export function workStorage(): Storage {
  return memory?.local ?? globalThis.localStorage
}

/** The stand-in for the durable copy while work is kept in memory; null otherwise. */
export function memoryDurable(): Map<string, unknown> | null {
  return memory?.durable ?? null
}
