// What the application frame starts and stops with the connection. The
// print-command module is loaded on the first connection, not with the page.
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
