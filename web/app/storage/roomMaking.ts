// localStorage holds about 5 MiB for the whole page, shared by every key. A
// write that does not fit asks the keepers of what may be dropped (entries
// copied from the service, oldest first) to make room, then tries again,
// so one filled journal cannot stop the others from saving.

/** Frees some of its own stored data; true when it freed anything. */
export type RoomMaker = (storage: Storage) => boolean

const makers = new Set<RoomMaker>()

export function onStorageFull(maker: RoomMaker): () => void {
  makers.add(maker)
  return () => makers.delete(maker)
}

export function isQuotaError(e: unknown): boolean {
  return (
    e instanceof DOMException &&
    (e.name === 'QuotaExceededError' || e.name === 'NS_ERROR_DOM_QUOTA_REACHED' || e.code === 22)
  )
}

/** Stores the value, making room when the store is full; throws when even then it does not fit. */
export function setItemMakingRoom(storage: Storage, key: string, value: string): void {
  try {
    storage.setItem(key, value)
    return
  } catch (e) {
    if (!isQuotaError(e)) throw e
    for (const maker of [...makers]) {
      let freed = false
      try {
        freed = maker(storage)
      } catch (failure) {
        console.warn('[хранилище] не удалось освободить место:', failure)
      }
      if (!freed) continue
      try {
        storage.setItem(key, value)
        return
      } catch (again) {
        if (!isQuotaError(again)) throw again
      }
    }
    throw e
  }
}
