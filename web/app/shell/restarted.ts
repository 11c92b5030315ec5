// Whether this page is the one the shell loaded again after its engine
// process died or was ended for not answering: the shell marks such a load,
// with the trouble, before the page runs.
type RecoveryGlobals = { __VARNOKET_RECOVERED__?: unknown }

const trouble = (): unknown => (globalThis as RecoveryGlobals).__VARNOKET_RECOVERED__

/** Loaded again after the window stopped answering: what the worker did meanwhile was never taken. */
export function restartedByShell(): boolean {
  return trouble() === 'unanswered'
}

/** Loaded again after any trouble: the worker is brought back to where the work was. */
export function recoveredByShell(): boolean {
  return trouble() === 'unanswered' || trouble() === 'died'
}
