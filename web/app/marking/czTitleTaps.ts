// The marking section's title: the taps that reveal the stand row, and the
// stand the section last learned, for the title's badge. Each tap also
// folds or unfolds the section, which rebuilds its body, so both live here
// for the whole visit of the settings screen. The stand is kept per account
// on this computer, so a folded section shows the badge after a restart too.
import { ref } from 'vue'
import { currentAccountKey } from '../accounts/currentAccount'
import { standSwitchReveal, type TapCounter } from './czStand'

/** The accounts last seen working against the test stand. */
const KEPT_STAND_KEY = 'vn_cz_test_stand'

function keptAccounts(): string[] {
  try {
    const kept: unknown = JSON.parse(globalThis.localStorage.getItem(KEPT_STAND_KEY) ?? '[]')
    return Array.isArray(kept) ? kept.filter((a): a is string => typeof a === 'string') : []
  } catch {
    return []
  }
}

let counter: TapCounter = { count: 0, lastAt: 0 }
export const czStandRevealed = ref(false)
/** The account works against the operator's test stand, as the last token status said. */
export const czOnTestStand = ref(keptAccounts().includes(currentAccountKey()))

/** What a token status said about the stand, kept for the account in use. */
export function learnCzStand(onTestStand: boolean): void {
  czOnTestStand.value = onTestStand
  const account = currentAccountKey()
  const others = keptAccounts().filter((a) => a !== account)
  try {
    globalThis.localStorage.setItem(
      KEPT_STAND_KEY,
      JSON.stringify(onTestStand ? [...others, account] : others),
    )
  } catch (e) {
    console.warn('[ЧЗ] контур не сохранился:', e)
  }
}

export function tapCzTitle(now = Date.now()): void {
  const step = standSwitchReveal(counter, now)
  counter = step.counter
  if (step.revealed) czStandRevealed.value = true
}

/** A new visit of the settings screen starts with the stand row hidden and the account's kept stand. */
export function forgetCzTitleTaps(): void {
  counter = { count: 0, lastAt: 0 }
  czStandRevealed.value = false
  czOnTestStand.value = keptAccounts().includes(currentAccountKey())
}
