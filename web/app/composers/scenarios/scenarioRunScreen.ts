// The state of the dialog over a finished document: the scenario run the
// service carries out, the retry offered to an administrator for a failed
// one, and closing it, after which nothing more is watched.
import { computed, reactive } from 'vue'
import { retryErrorText } from '../../scenarios/retry'
import { canRetry, type ScenarioRun } from '../../scenarios/runDialog'
import { screenAction } from '../shared/screenAction'

export function useScenarioRunScreen(run: () => ScenarioRun) {
  const dialog = computed(() => run().dialog)
  const retrying = screenAction(retryErrorText)

  return reactive({
    dialog,
    retrying,
    retryOffered: computed(() => (dialog.value ? canRetry(dialog.value) : false)),
    retry: () => retrying.run(() => run().retry()),
    close: () => run().close(),
  })
}
