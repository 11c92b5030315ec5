// Whose keys these are, a scanner's or a hand's, told by the keys' own time
// stamps (when the X server had them), never by when the page got to them: on
// a busy computer the page may handle keys struck 5 ms apart hundreds of
// milliseconds apart.
//
// A run is printable keys each within SCANNER_GAP_MS of the one before, or
// across one wireless pause (below). It ends with Enter (a second Enter right
// after, as scanners set to CR LF send, is part of it), with silence, or with
// a hand's Tab; a group separator inside a scanner's run, or at its end, is
// the code's own. Each run is judged as a whole, by its number of keys and
// the mean gap between them:
//
//   keys   mean gap      verdict
//   1-3    any           hand    (no code the program counts is shorter than 4)
//   4-7    <= 25 ms      scan
//   4-7    26-50 ms      unsure
//   4-7    > 50 ms       hand
//   8+     <= 50 ms      scan
//   8+     51-70 ms      unsure
//   8+     > 70 ms       hand
//
// and any run with a key the keyboard repeats (a held key) or a correction
// (Backspace, Delete, an arrow) in it is a hand's: a scanner sends neither.
//
// A scanner's side. USB scanners type a character every 2-16 ms (a press and
// a release, each a report at the port's 125-1000 Hz), Bluetooth ones 10-40
// ms. Slower scanners are slowed on purpose: wedge interfaces offer an
// intercharacter delay (Datalogic's from 0 to 990 ms in 10 ms steps, none by
// default; Symbol's "long" keystroke delay is 40 ms), and MagTek's Bluetooth
// keyboard readers ship with 12 ms between key reports and document 35 and
// 50 ms for slow hosts. The slowest covered is a mean of 50 ms a key for
// codes of 4 to 7 keys and 70 ms for longer ones: a 50 ms delay with the
// radio's jitter on top. The X server stamps each key as it arrives (4-5 ms
// apart for keys sent 5 ms apart).
//
// A hand's side. Typing studies of millions of keystrokes put the fastest
// typists' mean gap at 60-120 ms; single pairs of keys rolled over by two
// hands come faster, 20-40 ms, but never three gaps in a row. So no hand
// keeps a mean of 25 ms over 4 keys or 50 ms over 8: those runs are a
// scanner's, and its characters are taken back out of wherever they landed.
// Between those paces and the scanner's slowest the two overlap: a very fast
// typist's short word, or a slowed scanner. An Enter (or a Tab) ending such
// a run is "unsure": over a question it presses nothing and is refused
// aloud, but what was typed stays as typed, and the worker's next Enter,
// plainly a hand's, answers. "обед" typed at 60 ms a key is a hand's, as is
// a code typed at 100 ms a key.
//
// A wireless pause. A wireless scanner's radio may hold a code back for a
// few hundred milliseconds in its middle. A run at a scanner's pace that
// stops for up to WIRELESS_PAUSE_MS and goes on at a scanner's pace with
// more characters, or with its Enter, is one run, the pause left out of its
// mean; a run takes one such pause. A scan already found at the pause (and
// refused over a question) takes the keys after the pause as its own:
// they, and its Enter, do nothing.
import type { WedgeKey } from './scannerKeys'

/** Keys this far apart or closer are one run. Also the silence that ends a code sent without Enter. */
export const SCANNER_GAP_MS = 150

/** The longest pause of a wireless scanner inside one code. */
export const WIRELESS_PAUSE_MS = 500

/** The shortest code the program counts anywhere: a position's code, a short CODE_128 or CODE_39. */
export const SHORTEST_CODE_KEYS = 4

/** From this many keys on, a run is long: no hand keeps a scanner's pace over it. */
const LONG_RUN_KEYS = 8

/** Mean gaps (ms) by run length: at most `scan` a scanner's for sure; up to `unsure` a scanner's or a very fast hand's. */
const PACES = {
  short: { scan: 25, unsure: 50 },
  long: { scan: 50, unsure: 70 },
}

/** The second Enter of CR LF comes within this much of the first: twice the slowest scanner's gap, with margin. */
const SECOND_ENTER_MS = SCANNER_GAP_MS

export type StruckKind = WedgeKey | 'correction'

export interface StruckKey {
  /** What the key means to a scanner; 'correction' for an editing key; null for any other key (a modifier, F-keys). */
  kind: StruckKind
  /** When it was struck: the event's time stamp. */
  stamp: number
  /** The keyboard's own repeat of a held key. */
  repeat?: boolean
}

export type Verdict = 'scan' | 'unsure' | 'hand'

export type BurstStep =
  /** A printable key with none just before it: a hand's, or the first of a scan. */
  | 'first'
  /** A printable key right after another: typed as it comes, but pressing or picking nothing. */
  | 'inside'
  /** A group separator inside a run that may be a scan: the code's, never a move of the focus. */
  | 'separator'
  /** An Enter that ends a scan. */
  | 'scanEnd'
  /** An Enter that ends a run that may be a scanner's or a very fast hand's: it presses nothing, and what was typed stays. */
  | 'unsureEnd'
  /**
   * A key of a scan already ended (the second Enter of CR LF, a key the page
   * got after the scan's silence, the rest of a code after a wireless pause),
   * or an Enter the keyboard repeats: it does nothing.
   */
  | 'spent'
  /** Any other key, an Enter ending a hand's run included: the worker's own. */
  | 'own'

interface Run {
  last: number
  keys: number
  /** The sum of the gaps between the keys, the pause left out. */
  gaps: number
  /** The run has had its one wireless pause. */
  paused: boolean
  /** A held key or a correction in the run: a hand's whatever its pace. */
  hand: boolean
  /** The last key was a group separator. */
  separatorLast: boolean
  /** The run was found at its silence to be one to refuse: its later keys are spent. */
  ended: boolean
}

function meanGap(run: Run): number {
  const counted = run.keys - 1 - (run.paused ? 1 : 0)
  return counted > 0 ? run.gaps / counted : Infinity
}

/** What a run of `keys` keys at a mean gap of `mean` ms is, whatever else it holds. */
function verdictOf(keys: number, mean: number): Verdict {
  if (keys < SHORTEST_CODE_KEYS) return 'hand'
  const pace = keys >= LONG_RUN_KEYS ? PACES.long : PACES.short
  if (mean <= pace.scan) return 'scan'
  return mean <= pace.unsure ? 'unsure' : 'hand'
}

function verdict(run: Run): Verdict {
  return run.hand ? 'hand' : verdictOf(run.keys, meanGap(run))
}

/** The run so far goes at a scanner's pace: a pause after it may be a wireless scanner's. */
function atScannerPace(run: Run): boolean {
  const pace = run.keys >= LONG_RUN_KEYS ? PACES.long : PACES.short
  return !run.hand && run.keys >= 2 && meanGap(run) <= pace.unsure
}

/**
 * One listener's view of the keys: step() places each key, given in the
 * order struck, in or out of a scan; silence() is asked once no key has
 * come for a while, and tells whether the keys before it are to be refused.
 */
export function createScanBurst() {
  let run: Run | null = null
  /** The stamp of the Enter that ended the last run that may be a scan, while one more Enter may belong to it. */
  let scanEnter: number | null = null

  /**
   * How a key struck `gap` ms after the run's last joins it: 'near', across
   * the run's one wireless 'pause' (a character or the Enter, after keys at
   * a scanner's pace or a scan already found), or not at all.
   */
  function joins(current: Run, gap: number, kind: StruckKind): 'near' | 'pause' | null {
    if (gap <= SCANNER_GAP_MS) return 'near'
    const afterPause =
      (kind === 'char' || kind === 'enter') &&
      gap <= WIRELESS_PAUSE_MS &&
      !current.paused &&
      (current.ended || atScannerPace(current))
    return afterPause ? 'pause' : null
  }

  function enter(stamp: number): BurstStep {
    const ended = run
    run = null
    if (ended) {
      const judged = ended.ended ? 'spent' : verdict(ended)
      if (judged !== 'hand') {
        scanEnter = stamp
        if (judged === 'spent') return 'spent'
        return judged === 'scan' ? 'scanEnd' : 'unsureEnd'
      }
    } else if (scanEnter !== null && stamp - scanEnter <= SECOND_ENTER_MS) {
      scanEnter = null
      return 'spent'
    }
    scanEnter = null
    return 'own'
  }

  /** A character or a separator joins the run going on, or starts one. */
  function add(stamp: number, repeat: boolean, separator: boolean): Run {
    const join = run && joins(run, stamp - run.last, separator ? 'gs' : 'char')
    if (!run || !join) {
      run = {
        last: stamp,
        keys: 1,
        gaps: 0,
        paused: false,
        hand: repeat,
        separatorLast: separator,
        ended: false,
      }
      return run
    }
    if (join === 'near') run.gaps += stamp - run.last
    else run.paused = true
    run.last = stamp
    run.keys++
    run.separatorLast = separator
    if (repeat) run.hand = true
    return run
  }

  function step({ kind, stamp, repeat = false }: StruckKey): BurstStep {
    if (kind === 'enter' && repeat) return 'spent'
    // A modifier such as the Shift of a capital letter neither joins nor breaks a run.
    if (kind === null) return 'own'
    if (kind === 'enter') {
      if (run && !joins(run, stamp - run.last, kind)) run = null
      return enter(stamp)
    }
    if (kind === 'correction') {
      if (run && joins(run, stamp - run.last, kind)) run.hand = true
      else run = null
      return 'own'
    }
    scanEnter = null
    if (kind === 'char') {
      const current = add(stamp, repeat, false)
      if (current.keys === 1) return 'first'
      return current.ended ? 'spent' : 'inside'
    }
    // A group separator: the code's inside a run that may be a scan.
    const before = run && joins(run, stamp - run.last, kind) ? run : null
    if (before && (before.ended || verdict(before) !== 'hand')) {
      add(stamp, false, true)
      return before.ended ? 'spent' : 'separator'
    }
    // A hand's Tab: it moves on, and what was typed before it was the hand's.
    run = null
    return 'own'
  }

  /**
   * No key has come for the gap: 'scan' when the keys going on were a scan
   * ended by its silence (a scanner that sends no Enter, or ends with Tab),
   * 'unsure' when they may have been a scanner's ended by Tab; then the run
   * is over, and a key struck before the silence that the page gets only now
   * (or after a wireless pause) still joins it by its stamp, and is spent.
   * A run that may be a hand's ended by nothing is left to the hand.
   */
  function silence(): Verdict | null {
    if (!run || run.ended) return null
    const judged = verdict(run)
    if (judged === 'hand' || (judged === 'unsure' && !run.separatorLast)) return null
    run.ended = true
    return judged
  }

  /** What the run going on is, as it stands; nothing when no run goes on or it was refused already. */
  function current(): Verdict | null {
    return run && !run.ended ? verdict(run) : null
  }

  return { step, silence, current }
}
