// Five taps, each within 1.5 s of the one before, toggle the debug console.

export const TAPS_TO_TOGGLE = 5
export const TAP_GAP_MS = 1500
export const DEBUG_TOGGLE_EVENT = 'debug-console-toggle'

/** Returns a tap handler; `now` is injectable for tests. */
export function createTapCounter(onFifth: () => void, now: () => number = Date.now): () => void {
  let count = 0
  let last = 0
  return () => {
    const t = now()
    count = count > 0 && t - last < TAP_GAP_MS ? count + 1 : 1
    last = t
    if (count >= TAPS_TO_TOGGLE) {
      count = 0
      onFifth()
    }
  }
}

export function toggleDebugConsole(): void {
  globalThis.dispatchEvent(new Event(DEBUG_TOGGLE_EVENT))
}

export const debugTapHandler = (): (() => void) => createTapCounter(toggleDebugConsole)
