// One of a screen's actions that asks something and may fail: while it runs
// its button is disabled and a second press is ignored; a failure's text
// becomes the action's error line and the text the work answers its result
// line, both cleared when the action starts again. The lines are the
// screen's too: it may clear them, or tell there what it found itself.
import { reactive } from 'vue'

export interface ScreenAction {
  readonly busy: boolean
  /** What the last run's failure said; '' when it went through. */
  error: string
  /** What the last run that went through answered; '' when it said nothing. */
  done: string
  /** Whether the work went through; a press while it runs does nothing and answers false. */
  run(work: () => Promise<string | void>): Promise<boolean>
}

/** The error text comes from the domain's reading of the failure (its `errorTextOf` texts, say). */
export function screenAction(errorText: (e: unknown) => string): ScreenAction {
  const state = reactive({ busy: false, error: '', done: '', run })

  async function run(work: () => Promise<string | void>): Promise<boolean> {
    if (state.busy) return false
    state.busy = true
    state.error = ''
    state.done = ''
    try {
      state.done = (await work()) ?? ''
      return true
    } catch (e) {
      state.error = errorText(e)
      return false
    } finally {
      state.busy = false
    }
  }

  return state
}
