// The scenario run shown after a finished document, per open workplace:
// its line, the watch that updates it and an administrator's retry.
import { ref } from 'vue'
import { useRolesStore } from '../documents/rolesStore'
import { screenAction, type ScreenAction } from '../widgets/screenAction'
import type { CompletionAnswer } from '../documents/completeDocument'
import { perSession } from '../workplace/perSession'
import type { WorkSession } from '../workplace/workSession'
import { RETRY_QUEUED_TEXT, retryErrorText, retryScenarioRun } from './retry'
import { acceptCompletion, queuedView, type ScenarioRunView } from './runs'
import { watchScenarioRun } from './watcher'

export interface RunDialog {
  documentId: string
  line: ScenarioRunView
  retry: ScreenAction
}

// Each session's dialog is a reactive slot of its own, and the watch that updates it.
const runOf = perSession(() => ({ dialog: ref<RunDialog>(), stopWatch: null as (() => void) | null }))

export function runDialogOf(session: WorkSession): RunDialog | undefined {
  return runOf(session).dialog.value
}

function watch(session: WorkSession, dialog: RunDialog, runId: string): void {
  const run = runOf(session)
  run.stopWatch?.()
  run.stopWatch = watchScenarioRun(dialog.documentId, runId, (view) => (dialog.line = view))
}

/** After a successful completion; true when a run was queued and is now shown. */
export function scenarioStarted(session: WorkSession, answer: CompletionAnswer): boolean {
  const accepted = acceptCompletion(answer)
  if (!accepted) return false
  const dialog = runOf(session).dialog
  dialog.value = {
    documentId: session.document.id,
    line: queuedView(accepted.queued),
    retry: screenAction(retryErrorText),
  }
  watch(session, dialog.value, accepted.runId)
  return true
}

/** Offered to administrators for a run that failed. */
export function canRetry(dialog: RunDialog): boolean {
  return dialog.line.failedRunId !== undefined && useRolesStore().state.isAdmin
}

export async function retryRun(session: WorkSession): Promise<void> {
  const dialog = runDialogOf(session)
  const runId = dialog?.line.failedRunId
  if (!dialog || !runId) return
  await dialog.retry.run(async () => {
    await retryScenarioRun(runId)
    dialog.line = { tone: 'wait', text: RETRY_QUEUED_TEXT }
    watch(session, dialog, runId)
  })
}

/** Leaving the finished document: nothing more is watched. */
export function closeRunDialog(session: WorkSession): void {
  const run = runOf(session)
  run.stopWatch?.()
  run.stopWatch = null
  run.dialog.value = undefined
}
