// The workplace's start-up chores: stale progress and sent-mark records are
// dropped.
import { staleDataPurges } from '../frame/services'
import { purgeStaleMarkHistory } from '../workplace/markHistory'
import { purgeStaleScanStates } from '../workplace/scanState'

export function installWorkplace(): void {
  staleDataPurges.add(purgeStaleScanStates)
  staleDataPurges.add(purgeStaleMarkHistory)
}
