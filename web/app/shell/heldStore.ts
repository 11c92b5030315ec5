// A store file that several calls share: opened on first use and held for
// the page's life; a failed opening is tried again next time.
import { loadStore, type KeyValueStore } from './store'

export interface HeldStore {
  open(): Promise<KeyValueStore>
  /** Lets go of the held store, so the next use opens it again. */
  forget(): void
}

export function heldStore(file: string): HeldStore {
  let handle: Promise<KeyValueStore> | null = null
  return {
    open() {
      if (!handle) {
        const opening = loadStore(file, {})
        handle = opening
        opening.catch(() => {
          if (handle === opening) handle = null
        })
      }
      return handle
    },
    forget() {
      handle = null
    },
  }
}
