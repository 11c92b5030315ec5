// Plugs the local data cache into start-up.
import { staleDataPurges } from '../frame/services'
import { purgeDataCache } from '../documents/dataCache'

export function installLists(): void {
  staleDataPurges.add(purgeDataCache)
}
