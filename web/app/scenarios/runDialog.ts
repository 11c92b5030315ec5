// The scenario run shown after a finished document, per open workplace:
// its line, the watch that updates it and an administrator's retry.
import { reactive } from 'vue'
import { useRolesStore } from '../documents/rolesStore'
import type { CompletionAnswer } from '../documents/completeDocument'
import type { WorkSession } from '../workplace/workSession'
import { RETRY_QUEUED_TEXT, retryErrorText, retryScenarioRun } from './retry'
import { acceptCompletion, queuedView, type ScenarioRunView } from './runs'
import { watchScenarioRun } from './watcher'

export interface RunDialog {
  documentId: string
  line: ScenarioRunView
  retryError: string | null
  retrying: boolean
}

const dialogs = reactive(new WeakMap<WorkSession, RunDialog>())
const stops = new WeakMap<WorkSession, () => void>()

export function runDialogOf(session: WorkSession): RunDialog | undefined {
  return dialogs.get(session)
}

function watch(session: WorkSession, dialog: RunDialog, runId: string): void {
  stops.get(session)?.()
  stops.set(
    session,
    watchScenarioRun(dialog.documentId, runId, (view) => (dialog.line = view)),
  )
}

/** After a successful completion; true when a run was queued and is now shown. */
export function scenarioStarted(session: WorkSession, answer: CompletionAnswer): boolean {
  const accepted = acceptCompletion(answer)
  if (!accepted) return false
  dialogs.set(session, {
    documentId: session.document.id,
    line: queuedView(accepted.queued),
    retryError: null,
    retrying: false,
  })
  watch(session, dialogs.get(session)!, accepted.runId)
  return true
}

/** Offered to administrators for a run that failed. */
export function canRetry(dialog: RunDialog): boolean {
  return dialog.line.failedRunId !== undefined && useRolesStore().state.isAdmin
}

export async function retryRun(session: WorkSession): Promise<void> {
  const dialog = dialogs.get(session)
  const runId = dialog?.line.failedRunId
  if (!dialog || !runId || dialog.retrying) return
  dialog.retrying = true
  dialog.retryError = null
  try {
    await retryScenarioRun(runId)
    dialog.line = { tone: 'wait', text: RETRY_QUEUED_TEXT }
    watch(session, dialog, runId)
  } catch (e) {
    dialog.retryError = retryErrorText(e)
  } finally {
    dialog.retrying = false
  }
}

/** Leaving the finished document: nothing more is watched. */
export function closeRunDialog(session: WorkSession): void {
  stops.get(session)?.()
  stops.delete(session)
  dialogs.delete(session)
}
