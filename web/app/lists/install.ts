// Plugs the local data cache into the reading of contents (answers are
// kept, a background fetch compares with the kept copy), into start-up, and
// into the workplace, and into the send queue, which may take the cached
// documents' room when full.
import { configureContents } from '../documents/contentsHooks'
import { useDocumentStore } from '../documents/documentStore'
import type { DocumentPosition } from '../documents/records'
import { staleDataPurges } from '../frame/services'
import { onStorageFull } from '../queue/sendQueue'
import { configureWorkplace } from '../workplace/hooks'
import { evictDocumentEntries, purgeDataCache, readCachedDocument, writeCachedDocument } from './dataCache'

export function installLists(): void {
  // Owns the known count, open document included: a background refresh
  // knows the cached copy, the open document what it shows.
  configureContents({
    knownPositionCount: (documentId, silent) => {
      if (silent) return readCachedDocument(documentId)?.data.length ?? 0
      const open = useDocumentStore().currentDocument
      return open?.id === documentId ? open.products.length : 0
    },
    cachePositions: (documentId, positions) =>
      void writeCachedDocument(documentId, positions as DocumentPosition[]),
  })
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
