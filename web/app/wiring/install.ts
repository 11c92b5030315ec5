// Plugs every part of the application into the others. Each hook has one
// owner, so the order of the installs does not matter. Resolves once the
// durable copies of the send queue, completed marks, cut-off completions,
// scan progress, saved accounts and print-job journal are back in place,
// before any screen reads them.
import { accountsKeeper } from '../accounts/savedAccounts'
import { completedKeeper } from '../documents/completedDocs'
import { installAssortment } from './assortment'
import { authRealtimeHooks } from './realtime'
import { installDialogs } from './dialogs'
import { installDocuments } from './documents'
import { installMarking } from './marking'
import { journalKeeper } from '../printing/printJobJournal'
import { installPrintJobJournal } from '../printing/printJobService'
import { queueKeeper } from '../queue/sendQueue'
import { sendingKeeper } from '../queue/finishRecord'
import { configureRealtime } from '../realtime'
import { restoreKeptRecords } from '../storage/keptRecords'
import { scanStateKeeper } from '../workplace/scanState'

export async function installApplication(replaceRoute: (route: string) => void): Promise<void> {
  configureRealtime(authRealtimeHooks(replaceRoute))
  installPrintJobJournal()
  installDocuments()
  installAssortment()
  installMarking()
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
