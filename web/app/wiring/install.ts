// Plugs every part of the application into the others. Each hook has one
// owner and the steps several parts add are chore lists, so the order of
// the installs does not matter. Resolves once the durable copies of the
// send queue, completed marks, cut-off completions, scan progress, saved
// accounts and print-job journal are back in place, before any screen reads
// them.
import { accountsKeeper } from '../accounts/savedAccounts'
import { completedKeeper } from '../documents/completedDocs'
import { installAssortment } from './assortment'
import { authRealtimeHooks } from './realtime'
import { installDemo } from './demo'
import { installDialogs } from './dialogs'
import { installDocuments } from './documents'
import { configureFrameServices } from '../frame/services'
import { installLists } from './lists'
import { installMarking } from './marking'
import { installSigning } from './signing'
import { installOzon } from './ozon'
import { journalKeeper } from '../printing/printJobJournal'
import { installPrintJobJournal, startPrintJobs, stopPrintJobs } from '../printing/printJobService'
import { installQueue } from './queue'
import { queueKeeper } from '../queue/sendQueue'
import { sendingKeeper } from '../queue/sendingRecord'
import { configureRealtime } from '../realtime'
import { installScenarios } from './scenarios'
import { restoreKeptRecords } from '../storage/keptRecords'
import { installWorkplace } from './workplace'
import { scanStateKeeper } from '../workplace/scanState'

export async function installApplication(replaceRoute: (route: string) => void): Promise<void> {
  configureRealtime(authRealtimeHooks(replaceRoute))
  configureFrameServices({ startPrintJobs, stopPrintJobs })
  installPrintJobJournal()
  installDocuments()
  installAssortment()
  installLists()
  installMarking()
  installSigning()
  installScenarios()
  installDemo()
  installOzon()
  installQueue()
  installWorkplace()
  installDialogs()
  await restoreKeptRecords([
    journalKeeper,
    accountsKeeper,
    scanStateKeeper,
    queueKeeper,
    completedKeeper,
    sendingKeeper,
  ])
}
