// The workplace's start-up chores: progress a crash took from localStorage
// is put back before any screen opens, and stale progress and sent-mark
// records are dropped.
import { staleDataPurges } from '../frame/services'
import { purgeStaleMarkHistory } from '../workplace/markHistory'
import { purgeStaleScanStates, restoreScanStates } from '../workplace/scanState'

const RESTORE_LIMIT_MS = 2000

export async function installWorkplace(): Promise<void> {
  staleDataPurges.add(purgeStaleScanStates)
  staleDataPurges.add(purgeStaleMarkHistory)
  const restored = restoreScanStates().catch((e: unknown) =>
    console.warn('[scanState] копия состояний не прочитана:', e),
  )
  await Promise.race([restored, new Promise((resolve) => setTimeout(resolve, RESTORE_LIMIT_MS))])
}
