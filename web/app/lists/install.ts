// Plugs the local data cache into the realtime client (contents answers are
// kept, a background fetch compares with the kept copy) and into start-up.
import { useDocumentStore } from '../documents/documentStore'
import type { DocumentPosition } from '../documents/records'
import { configureFrameServices, frameServices } from '../frame/services'
import { configureRealtime } from '../realtime'
import { purgeDataCache, readCachedDocument, writeCachedDocument } from './dataCache'

export function installLists(): void {
  configureRealtime({
    knownPositionCount: (documentId, silent) => {
      if (silent) return readCachedDocument(documentId)?.data.length ?? 0
      const open = useDocumentStore().currentDocument
      return open?.id === documentId ? open.products.length : 0
    },
    cachePositions: (documentId, positions) =>
      void writeCachedDocument(documentId, positions as DocumentPosition[]),
  })
  const purgeOthers = frameServices.purgeStaleData
  configureFrameServices({
    purgeStaleData: () => {
      purgeOthers()
      purgeDataCache()
    },
  })
}
