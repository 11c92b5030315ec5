// Whose keys these are, a scanner's or a hand's, told by the keys' own time
// stamps (when the X server had them), never by when the page got to them: on
// a busy computer the page may handle keys struck 5 ms apart hundreds of
// milliseconds apart.
//
// A scan is a run of printable keys as long as the shortest code the
// workplace counts, typed at a scanner's pace, ended by Enter (a second Enter
// right after it, as scanners set to CR LF send, is part of it) or by
// silence; a group separator inside the run or at its end is the code's own.
// A hand's run is never a scan, however quickly its Enter follows: it is a
// few keys, or keys at a hand's pace.
//
// The pace: a keyboard-wedge scanner on USB types a character every 2-16 ms
// (a key press and a release, each a report at the port's 125-1000 Hz), one
// on Bluetooth 10-40 ms, and the X server stamps each as it arrives (4-5 ms
// apart for keys sent 5 ms apart). Typing studies of millions of keystrokes
// put the fastest typists' mean gap at 60-120 ms, only single pairs of keys
// rolled over by two hands coming faster. A run's mean gap therefore tells
// the two apart over a code's length: a scanner at 40 ms a key is well
// inside, a typist at 60 ms outside, and no hand keeps under 50 ms for eight
// keys (240 words a minute).
import type { WedgeKey } from './scannerKeys'

/** The slowest mean gap between the keys of a scanned code. */
export const SCANNER_PACE_MS = 50

/**
 * The longest gap that still joins two keys into one run: a busy computer
 * may stamp a scanner's keys this far apart. Also the silence that ends a
 * code sent without Enter.
 */
export const SCANNER_GAP_MS = 150

/** The shortest code the workplace counts: an EAN-8 barcode. */
export const SHORTEST_CODE_KEYS = 8

export interface StruckKey {
  /** What the key means to a scanner; null for any other key (a modifier, an arrow, Backspace). */
  kind: WedgeKey
  /** When it was struck: the event's time stamp. */
  stamp: number
  /** The keyboard's own repeat of a held key. */
  repeat?: boolean
}

export type BurstStep =
  /** A printable key with none just before it: a hand's, or the first of a scan. */
  | 'first'
  /** A printable key right after another: typed as it comes, but pressing or picking nothing. */
  | 'inside'
  /** A group separator inside a run that is a scan already: the code's, never a move of the focus. */
  | 'separator'
  /** An Enter that ends a scan. */
  | 'scanEnd'
  /**
   * A key of a scan already ended (the second Enter of CR LF, a key the page
   * got after the scan's silence), or an Enter the keyboard repeats: it does nothing.
   */
  | 'spent'
  /** Any other key, an Enter ending a hand's run included: the worker's own. */
  | 'own'

interface Run {
  first: number
  last: number
  keys: number
  /** The run was found to be a scan at its silence: its later keys are spent. */
  ended: boolean
}

function isScan(run: Run): boolean {
  return run.keys >= SHORTEST_CODE_KEYS && (run.last - run.first) / (run.keys - 1) <= SCANNER_PACE_MS
}

/**
 * One listener's view of the keys: step() places each key, given in the
 * order struck, in or out of a scan; silence() is asked once no key has
 * come for a while, and tells whether the keys before it were a scan.
 */
export function createScanBurst() {
  let run: Run | null = null
  /** The stamp of the Enter that ended the last scan, while one more Enter may belong to it. */
  let scanEnter: number | null = null

  function enter(stamp: number): BurstStep {
    const ended = run
    run = null
    if (ended?.ended || (ended && isScan(ended))) {
      scanEnter = stamp
      return ended.ended ? 'spent' : 'scanEnd'
    }
    if (!ended && scanEnter !== null && stamp - scanEnter <= SCANNER_PACE_MS) {
      scanEnter = null
      return 'spent'
    }
    scanEnter = null
    return 'own'
  }

  function step({ kind, stamp, repeat }: StruckKey): BurstStep {
    if (kind === 'enter' && repeat) return 'spent'
    if (run && stamp - run.last > SCANNER_GAP_MS) run = null
    if (kind === 'enter') return enter(stamp)
    if (kind === 'char') {
      scanEnter = null
      if (!run) {
        run = { first: stamp, last: stamp, keys: 1, ended: false }
        return 'first'
      }
      run.last = stamp
      run.keys++
      return run.ended ? 'spent' : 'inside'
    }
    if (kind === 'gs') {
      if (run && (run.ended || isScan(run))) {
        run.last = stamp
        run.keys++
        return run.ended ? 'spent' : 'separator'
      }
      // A hand's Tab: it moves on, and what was typed before it was the hand's.
      run = null
      return 'own'
    }
    // A modifier such as the Shift of a capital letter does not break a run.
    return 'own'
  }

  /**
   * No key has come for the gap: true when the keys going on were a scan,
   * ended by its silence (a scanner that sends no Enter, or ends with Tab).
   * A key struck before the silence that the page gets only now still joins
   * the run by its stamp, and is spent.
   */
  function silence(): boolean {
    if (!run || run.ended || !isScan(run)) return false
    run.ended = true
    return true
  }

  return { step, silence }
}
