// Plugs the local data cache into start-up, into the workplace, and into
// the send queue, which may take the cached documents' room when full.
import { staleDataPurges } from '../frame/services'
import { onStorageFull } from '../queue/sendQueue'
import { configureWorkplace } from '../workplace/hooks'
import { evictDocumentEntries, purgeDataCache, readCachedDocument } from '../documents/dataCache'

export function installLists(): void {
  // The workplace starts on the kept contents while fresh ones load.
  configureWorkplace({
    cachedContents: (documentId) => {
      const entry = readCachedDocument(documentId)
      return entry ? { cachedAt: entry.cachedAt, positions: entry.data } : null
    },
  })
  // A finished document outweighs any cached copy.
  onStorageFull(() => void evictDocumentEntries(0))
  staleDataPurges.add(purgeDataCache)
}
