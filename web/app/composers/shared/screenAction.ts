// One of a screen's actions that asks something and may fail: while it runs
// its button is disabled and a second press is ignored; a failure's text
// becomes the action's error line and the text the work answers its result
// line, both cleared when the action starts again. The lines are the
// screen's too: it may clear them, or tell there what it found itself.
// Only screen modules build one: a domain answers or fails, a screen shows it.
import { reactive } from 'vue'

export interface ActionLines {
  /** What the last run's failure said; '' when it went through. */
  error: string
  /** What the last run that went through answered; '' when it said nothing. */
  done: string
}

export interface ScreenAction extends ActionLines {
  readonly busy: boolean
  /** Whether the work went through; a press while it runs does nothing and answers false. */
  run(work: () => Promise<string | void>): Promise<boolean>
}

/** The same action offered on every row of a list: each row is busy on its own, the lines are shared. */
export interface KeyedAction<Key> extends ActionLines {
  /** Whether any row's work runs. */
  readonly busy: boolean
  isRunning(key: Key): boolean
  /** Whether the row's work went through; a press on a row whose work runs does nothing and answers false. */
  run(key: Key, work: () => Promise<string | void>): Promise<boolean>
}

type Outcome = { went: true; done: string } | { went: false; error: string }

async function outcomeOf(
  errorText: (e: unknown) => string,
  work: () => Promise<string | void>,
): Promise<Outcome> {
  try {
    return { went: true, done: (await work()) ?? '' }
  } catch (e) {
    return { went: false, error: errorText(e) }
  }
}

// The lines and the end of busy change in one turn, so the screen draws the
// answer once, in the button's own place: drawn in two turns, the button
// grows back after the answer is brought into view and the engine drops the
// scroll that was showing it. An error line the work wrote itself is left
// standing when the work goes through.
function show(lines: ActionLines, outcome: Outcome): boolean {
  if (outcome.went) {
    lines.done = outcome.done
  } else {
    lines.error = outcome.error
    // What another row answered meanwhile is not this failure's.
    lines.done = ''
  }
  return outcome.went
}

/** The error text comes from the domain's reading of the failure (its `errorTextOf` texts, say). */
export function screenAction(errorText: (e: unknown) => string): ScreenAction {
  const state = reactive({ busy: false, error: '', done: '', run })

  async function run(work: () => Promise<string | void>): Promise<boolean> {
    if (state.busy) return false
    state.busy = true
    state.error = ''
    state.done = ''
    const outcome = await outcomeOf(errorText, work)
    state.busy = false
    return show(state, outcome)
  }

  return state
}

export function keyedAction<Key>(errorText: (e: unknown) => string): KeyedAction<Key> {
  const running = reactive(new Set<Key>()) as Set<Key>
  const state = reactive({
    get busy() {
      return running.size > 0
    },
    error: '',
    done: '',
    isRunning: (key: Key) => running.has(key),
    run,
  })

  async function run(key: Key, work: () => Promise<string | void>): Promise<boolean> {
    if (running.has(key)) return false
    running.add(key)
    state.error = ''
    state.done = ''
    const outcome = await outcomeOf(errorText, work)
    running.delete(key)
    return show(state, outcome)
  }

  return state
}
