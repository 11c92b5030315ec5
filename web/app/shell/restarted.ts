// Whether this page is the one the shell loaded again after ending an engine
// process that had stopped answering: the shell marks such a load before the
// page runs.
type RestartGlobals = { __VARNOKET_RESTARTED__?: unknown }

export function restartedByShell(): boolean {
  return (globalThis as RestartGlobals).__VARNOKET_RESTARTED__ === true
}
