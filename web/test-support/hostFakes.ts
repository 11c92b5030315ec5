// Stand-ins of the shell for tests: store files held in memory, the page
// bridge that marks the page as running inside the host, and local storage
// for tests that run without a DOM.
import type { KeyValueStore } from '../app/shell/store'
import { installFakeShell, removeFakeShell } from './fakeShell'

export type MemoryFiles = Map<string, Map<string, unknown>>

/** The store files written so far, by file name; `saves` counts explicit saves. */
export const memoryFiles: MemoryFiles = new Map()
export const storeEvents = { saves: 0, failing: false, setAside: new Map<string, string>() }

function memoryStore(file: string): KeyValueStore {
  let data = memoryFiles.get(file)
  if (!data) {
    data = new Map()
    memoryFiles.set(file, data)
  }
  const map = data
  const store = {
    get: async <T>(key: string) => structuredClone(map.get(key)) as T | undefined,
    set: async (key: string, value: unknown) => void map.set(key, structuredClone(value)),
    has: async (key: string) => map.has(key),
    delete: async (key: string) => map.delete(key),
    clear: async () => map.clear(),
    reset: async () => map.clear(),
    keys: async () => [...map.keys()],
    values: async () => [...map.values()],
    entries: async () => [...map.entries()],
    length: async () => map.size,
    reload: async () => {},
    save: async () => {
      storeEvents.saves += 1
    },
    setAside: async () => {
      const name = storeEvents.setAside.get(file) ?? null
      storeEvents.setAside.delete(file)
      return name
    },
  }
  return store as unknown as KeyValueStore
}

/** Module body for a `vi.mock` of the shell store. */
export const fakeShellStore = {
  loadStore: async (file: string) => {
    if (storeEvents.failing) throw new Error('store unavailable')
    return memoryStore(file)
  },
}

export function resetMemoryFiles(): void {
  memoryFiles.clear()
  storeEvents.saves = 0
  storeEvents.failing = false
  storeEvents.setAside.clear()
}

/** Makes the page count as running inside the host. */
export function enterShell(): void {
  installFakeShell()
}

export const leaveShell = removeFakeShell

/** A plain local storage for the node environment. */
export function memoryLocalStorage(): Storage {
  const map = new Map<string, string>()
  return {
    get length() {
      return map.size
    },
    clear: () => map.clear(),
    getItem: (key) => map.get(key) ?? null,
    key: (index) => [...map.keys()][index] ?? null,
    removeItem: (key) => void map.delete(key),
    setItem: (key, value) => void map.set(key, String(value)),
  }
}
