// Plugs every part of the application into the others. Each hook has one
// owner and the steps several parts add are chore lists, so the order of
// the installs does not matter. Resolves once the durable copies of the
// send queue, scan progress and saved accounts are back in place, before
// any screen reads them.
import { installAccounts } from './accounts/install'
import { installAssortment } from './assortment/install'
import { authRealtimeHooks } from './auth/realtimeWiring'
import { installDemo } from './demo/install'
import { installDocuments } from './documents/install'
import { installFinishing } from './finishing/install'
import { configureFrameServices } from './frame/services'
import { installLists } from './lists/install'
import { installMarking } from './marking/install'
import { installSigning } from './marking/signingInstall'
import { installOzon } from './ozon/install'
import { installPositionEdits } from './positions/install'
import { installPrintJobJournal, startPrintJobs, stopPrintJobs } from './printing/printJobService'
import { installQueue } from './queue/install'
import { restoreQueue } from './queue/restoration'
import { configureRealtime } from './realtime'
import { installScenarios } from './scenarios/install'
import { installWorkplace } from './workplace/install'

export async function installApplication(replaceRoute: (route: string) => void): Promise<void> {
  configureRealtime(authRealtimeHooks(replaceRoute))
  configureFrameServices({ startPrintJobs, stopPrintJobs })
  installPrintJobJournal()
  installDocuments()
  installAssortment()
  installLists()
  installFinishing()
  installMarking()
  installSigning()
  installScenarios()
  installPositionEdits()
  installDemo()
  installOzon()
  installQueue()
  await Promise.all([restoreQueue(), installWorkplace(), installAccounts()])
}
