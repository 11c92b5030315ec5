// The scenario run shown after a finished document, per open workplace:
// its line, the watch that updates it and an administrator's retry.
import { ref, type Ref } from 'vue'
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

// A reactive WeakMap would not do: the reactivity system keeps every key it
// was read with in a strong map, and so every document ever opened. Each
// session gets its own reactive slot in a plain WeakMap instead.
const dialogs = new WeakMap<WorkSession, Ref<RunDialog | undefined>>()
const stops = new WeakMap<WorkSession, () => void>()

function slotOf(session: WorkSession): Ref<RunDialog | undefined> {
  let slot = dialogs.get(session)
  if (!slot) {
    slot = ref<RunDialog>()
    dialogs.set(session, slot)
  }
  return slot
}

export function runDialogOf(session: WorkSession): RunDialog | undefined {
  return slotOf(session).value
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
  const slot = slotOf(session)
  slot.value = {
    documentId: session.document.id,
    line: queuedView(accepted.queued),
    retryError: null,
    retrying: false,
  }
  watch(session, slot.value, accepted.runId)
  return true
}

/** Offered to administrators for a run that failed. */
export function canRetry(dialog: RunDialog): boolean {
  return dialog.line.failedRunId !== undefined && useRolesStore().state.isAdmin
}

export async function retryRun(session: WorkSession): Promise<void> {
  const dialog = runDialogOf(session)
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
  const slot = dialogs.get(session)
  if (slot) slot.value = undefined
}
