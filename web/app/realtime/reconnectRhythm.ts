// The one pace at which the page tries the service again after a failure of
// any kind: the Socket.IO client's own defaults and formula (1 s doubling to
// 5 s, randomized by a factor of 0.5), so that a warehouse of computers that
// lost the service together does not come back in the same second.

export const FIRST_PAUSE_MS = 1000
export const LONGEST_PAUSE_MS = 5000
const FACTOR = 2
const RANDOMIZATION = 0.5
// Past this the doubled pause is far above the longest one whatever the draw;
// a bound keeps the arithmetic finite after days of trying.
const LAST_DOUBLING = 16

/**
 * The pause before the try after `attempt` earlier ones (0 for the first),
 * given a draw in [0, 1): the client library's formula, where the draw both
 * sizes the deviation and picks its sign.
 */
export function pauseMs(attempt: number, draw: number): number {
  let ms = FIRST_PAUSE_MS * FACTOR ** Math.min(attempt, LAST_DOUBLING)
  const deviation = Math.floor(draw * RANDOMIZATION * ms)
  ms = (Math.floor(draw * 10) & 1) === 0 ? ms - deviation : ms + deviation
  return Math.min(ms, LONGEST_PAUSE_MS) | 0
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
