// The page's one judge of whose keys these are. It hears every key from the
// page's start, whatever is open, so that a question opening in the middle
// of a code knows the keys that came before it; the scanner's field and the
// dialogs each ask it about the key they handle and get the same answer.
import { createScanBurst, type BurstStep } from './scanBurst'
import { classifyWedgeKey } from './scannerKeys'

const burst = createScanBurst()
const steps = new WeakMap<KeyboardEvent, BurstStep>()

/** Where this key falls: in a scan or the worker's own. The same answer however often it is asked. */
export function stepOf(e: KeyboardEvent): BurstStep {
  let step = steps.get(e)
  if (step === undefined) {
    step = burst.step({ kind: classifyWedgeKey(e), stamp: e.timeStamp, repeat: e.repeat })
    steps.set(e, step)
  }
  return step
}

/** No key has come for a while: true when the keys before were a scan that ended in silence. */
export function scanEndedInSilence(): boolean {
  return burst.silence()
}

/** From now on every key of the page is heard first of all, before any screen's or dialog's listener. */
export function hearPageKeys(): void {
  globalThis.addEventListener('keydown', stepOf, true)
}
