// What start-up drops before the first screen: cached lists and contents,
// unfinished scans and sent-mark records that have outlived their use.
import { purgeDataCache } from '../documents/dataCache'
import { purgeStaleMarkHistory } from '../workplace/markHistory'
import { purgeStaleScanStates } from '../workplace/scanState'

export function purgeStaleData(): void {
  purgeDataCache()
  purgeStaleScanStates()
  purgeStaleMarkHistory()
}
