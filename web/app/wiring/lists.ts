// Plugs the local data cache into the workplace.
import { configureWorkplace } from '../workplace/hooks'
import { readCachedDocument } from '../documents/dataCache'

export function installLists(): void {
  // The workplace starts on the kept contents while fresh ones load.
  configureWorkplace({
    cachedContents: (documentId) => {
      const entry = readCachedDocument(documentId)
      return entry ? { cachedAt: entry.cachedAt, positions: entry.data } : null
    },
  })
}
