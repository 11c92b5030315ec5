// What the application frame starts and stops with the connection. The
// print-command module is loaded on the first connection, not with the page.
import { compactJournal, makeJournalRoom } from './printJobJournal'
import { onStorageFull } from '../storage/roomMaking'

type PrintCommands = typeof import('./printCommands')

let loading: Promise<PrintCommands> | null = null

export function loadPrintCommands(): Promise<PrintCommands> {
  // A failed load is tried again on the next connection.
  loading ??= import('./printCommands').catch((e: unknown) => {
    loading = null
    throw e
  })
  return loading
}

/** Runs on every connection: listens for print jobs and renews the registration. */
export function startPrintJobs(): void {
  loadPrintCommands().then(
    (m) => m.listenPrintCommands(),
    (e) => console.warn('[печать по команде] модуль печати не загрузился:', e),
  )
}

/** Runs on every loss of the connection. */
export function stopPrintJobs(): void {
  void loading?.then((m) => m.stopPrintCommands()).catch(() => {})
}

/**
 * At start: a journal filled before its bounds existed is cut down, and a
 * full store may take room from the journal rather than fail another write.
 */
export function installPrintJobJournal(): () => void {
  compactJournal()
  return onStorageFull((storage) => makeJournalRoom(storage))
}
