// The marking section's title: the taps that reveal the stand row, and the
// stand the section last learned, for the title's badge. Each tap also
// folds or unfolds the section, which rebuilds its body, so both live here
// for the whole visit of the settings screen.
import { ref } from 'vue'
import { standSwitchReveal, type TapCounter } from './czStand'

let counter: TapCounter = { count: 0, lastAt: 0 }
export const czStandRevealed = ref(false)
/** The account works against the operator's test stand, as the last token status said. */
export const czOnTestStand = ref(false)

export function tapCzTitle(now = Date.now()): void {
  const step = standSwitchReveal(counter, now)
  counter = step.counter
  if (step.revealed) czStandRevealed.value = true
}

/** A new visit of the settings screen starts with the stand row hidden. */
export function forgetCzTitleTaps(): void {
  counter = { count: 0, lastAt: 0 }
  czStandRevealed.value = false
}
