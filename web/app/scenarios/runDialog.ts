// The scenario run shown after a finished document: its line, the watch that
// updates it and an administrator's retry. The workplace makes one for each
// document it opens, so it goes with the document.
import { ref } from 'vue'
import { useRolesStore } from '../documents/rolesStore'
import type { CompletionAnswer } from '../documents/completeDocument'
import { RETRY_QUEUED_TEXT, retryScenarioRun } from './retry'
import { acceptCompletion, queuedView, type ScenarioRunView } from './runs'
import { watchScenarioRun } from './watcher'

export interface RunDialog {
  documentId: string
  line: ScenarioRunView
}

export interface ScenarioRun {
  /** The dialog shown, until it is closed. */
  readonly dialog: RunDialog | undefined
  /** After a successful completion; true when a run was queued and is now shown. */
  started(answer: CompletionAnswer): boolean
  /** Asks the service to run the failed run again; fails with its refusal. */
  retry(): Promise<void>
  /** Leaving the finished document: nothing more is watched. */
  close(): void
}

export function scenarioRun(documentId: string): ScenarioRun {
  const dialog = ref<RunDialog>()
  let stopWatch: (() => void) | null = null

  function watch(shown: RunDialog, runId: string): void {
    stopWatch?.()
    stopWatch = watchScenarioRun(shown.documentId, runId, (view) => (shown.line = view))
  }

  return {
    get dialog() {
      return dialog.value
    },
    started(answer) {
      const accepted = acceptCompletion(answer)
      if (!accepted) return false
      dialog.value = { documentId, line: queuedView(accepted.queued) }
      watch(dialog.value, accepted.runId)
      return true
    },
    async retry() {
      const shown = dialog.value
      const runId = shown?.line.failedRunId
      if (!shown || !runId) return
      await retryScenarioRun(runId)
      shown.line = { tone: 'wait', text: RETRY_QUEUED_TEXT }
      watch(shown, runId)
    },
    close() {
      stopWatch?.()
      stopWatch = null
      dialog.value = undefined
    },
  }
}

/** Offered to administrators for a run that failed. */
export function canRetry(dialog: RunDialog): boolean {
  return dialog.line.failedRunId !== undefined && useRolesStore().state.isAdmin
}
