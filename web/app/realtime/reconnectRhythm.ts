// The one pace at which the page tries the service again after a failure of
// any kind: 1 s doubling to 5 s, as the Socket.IO client's defaults, but
// capped first and spread after. The client spreads before its cap, so from
// the fourth try its pauses are all exactly 5 s, and a warehouse of
// computers that lost the service together comes back in the same
// millisecond at every try; spread after the cap, they drift apart.

export const FIRST_PAUSE_MS = 1000
export const LONGEST_PAUSE_MS = 5000
const FACTOR = 2
// Each pause lies between half and one and a half times its capped length.
const SPREAD = 0.5
// Past this the doubled pause is far above the longest one; a bound keeps
// the arithmetic finite after days of trying.
const LAST_DOUBLING = 16

/** The pause before the try after `attempt` earlier ones (0 for the first), given a draw in [0, 1). */
export function pauseMs(attempt: number, draw: number): number {
  const capped = Math.min(FIRST_PAUSE_MS * FACTOR ** Math.min(attempt, LAST_DOUBLING), LONGEST_PAUSE_MS)
  return Math.floor(capped * (1 - SPREAD + 2 * SPREAD * draw))
}

export interface ReconnectRhythm {
  /** The pause before the next try; each call counts one more try. */
  next(): number
  /** Tries since the last reset. */
  readonly attempts: number
  /** A connection stayed up: the next failure starts from the first pause. */
  reset(): void
}

export function reconnectRhythm(random: () => number = Math.random): ReconnectRhythm {
  let attempts = 0
  return {
    next: () => pauseMs(attempts++, random()),
    get attempts() {
      return attempts
    },
    reset() {
      attempts = 0
    },
  }
}
