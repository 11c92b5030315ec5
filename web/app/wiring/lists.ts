// Plugs the local data cache into start-up and into the workplace.
import { staleDataPurges } from '../frame/services'
import { configureWorkplace } from '../workplace/hooks'
import { purgeDataCache, readCachedDocument } from '../documents/dataCache'

export function installLists(): void {
  // The workplace starts on the kept contents while fresh ones load.
  configureWorkplace({
    cachedContents: (documentId) => {
      const entry = readCachedDocument(documentId)
      return entry ? { cachedAt: entry.cachedAt, positions: entry.data } : null
    },
  })
  staleDataPurges.add(purgeDataCache)
}
