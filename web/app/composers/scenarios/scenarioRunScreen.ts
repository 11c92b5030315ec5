// The state of the dialog over a finished document: the scenario run the
// service carries out, the retry offered to an administrator for a failed
// one, and closing it, after which nothing more is watched.
import { computed, reactive } from 'vue'
import type { WorkSession } from '../../workplace/workSession'
import { canRetry, closeRunDialog, retryRun, runDialogOf } from '../../scenarios/runDialog'

export function useScenarioRunScreen(session: () => WorkSession) {
  const dialog = computed(() => runDialogOf(session()))

  return reactive({
    dialog,
    retryOffered: computed(() => (dialog.value ? canRetry(dialog.value) : false)),
    retry: () => retryRun(session()),
    close: () => closeRunDialog(session()),
  })
}
