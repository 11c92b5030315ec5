// The page's one judge of whose keys these are. It hears every key from the
// page's start, whatever is open, so that a question opening in the middle
// of a code knows the keys that came before it; the scanner's field and the
// dialogs each ask it about the key they handle and get the same answer.
import { createScanBurst, type BurstStep, type StruckKind, type Verdict } from './scanBurst'
import { classifyWedgeKey } from './scannerKeys'

const burst = createScanBurst()
const steps = new WeakMap<KeyboardEvent, BurstStep>()

/** Keys that correct what was typed: a scanner never sends them. */
const CORRECTIONS = new Set(['Backspace', 'Delete', 'ArrowLeft', 'ArrowRight', 'Home', 'End'])

function kindOf(e: KeyboardEvent): StruckKind {
  return CORRECTIONS.has(e.key) ? 'correction' : classifyWedgeKey(e)
}

/** Where this key falls: in a scan or the worker's own. The same answer however often it is asked. */
export function stepOf(e: KeyboardEvent): BurstStep {
  let step = steps.get(e)
  if (step === undefined) {
    step = burst.step({ kind: kindOf(e), stamp: e.timeStamp, repeat: e.repeat })
    steps.set(e, step)
  }
  return step
}

/**
 * No key has come for a while: what the keys before were, when they are to
 * be refused ('scan', or 'unsure' for a run that may be a scanner's ended by
 * Tab); nothing otherwise.
 */
export function scanEndedInSilence(): Verdict | null {
  return burst.silence()
}

/** What the keys going on are as they stand, without ending them. */
export function currentRun(): Verdict | null {
  return burst.current()
}

/** From now on every key of the page is heard first of all, before any screen's or dialog's listener. */
export function hearPageKeys(): void {
  globalThis.addEventListener('keydown', stepOf, true)
}
