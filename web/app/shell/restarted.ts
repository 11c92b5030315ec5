// Whether this page is the one the shell loaded again after its engine
// process died or was ended for not answering: the shell marks such a load,
// with the trouble, before the page runs. It also names the run of the
// program to each of its loads, so that what a page keeps for coming back
// goes back only into the run that kept it.
type RecoveryGlobals = { __VARNOKET_RECOVERED__?: unknown; __VARNOKET_RUN__?: unknown }

const globals = (): RecoveryGlobals => globalThis as RecoveryGlobals

/** Loaded again after the window stopped answering: what the worker did meanwhile was never taken. */
export function restartedByShell(): boolean {
  return globals().__VARNOKET_RECOVERED__ === 'unanswered'
}

/** Loaded again after the page's process died: the window was gone for a moment. */
export function crashedUnderShell(): boolean {
  return globals().__VARNOKET_RECOVERED__ === 'died'
}

/** Loaded again after any trouble: the worker is brought back to where the work was. */
export function recoveredByShell(): boolean {
  return restartedByShell() || crashedUnderShell()
}

/** This run of the program; the same for every load of its page, empty outside the program. */
export function programRun(): string {
  const run = globals().__VARNOKET_RUN__
  return typeof run === 'string' ? run : ''
}
