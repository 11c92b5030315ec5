// Whose keys these are, a scanner's or a hand's, told by the keys' own time
// stamps (when the X server had them), never by when the page got to them: on
// a busy computer the page may handle keys struck 5 ms apart hundreds of
// milliseconds apart. A scanner types its code a few milliseconds a key and
// ends it with Enter at once; a hand takes far longer to reach Enter after
// its last key, and presses Enter with nothing typed just before it.
import type { WedgeKey } from './scannerKeys'

/** The longest gap between two keys of one scanned code. */
export const SCANNER_GAP_MS = 150

export type BurstStep =
  /** A printable key with none just before it: a hand's, or the first of a scan. */
  | 'first'
  /** A printable key or a group separator right after a printable key: a scan's. */
  | 'inside'
  /** An Enter right after a printable key: the end of a scanned code. */
  | 'scanEnd'
  /** Any other key, an Enter with nothing typed just before it included: the worker's own. */
  | 'own'

/** Returns step(kind, stamp), which places each key, given in the order struck, in or out of a scan. */
export function createScanBurst() {
  /** The stamp of the last printable key or separator of the keys going on, if any. */
  let last: number | null = null
  return function step(kind: WedgeKey, stamp: number): BurstStep {
    const close = last !== null && stamp - last <= SCANNER_GAP_MS
    if (kind === 'char') {
      last = stamp
      return close ? 'inside' : 'first'
    }
    if (kind === 'gs' && close) {
      last = stamp
      return 'inside'
    }
    if (kind === 'enter') {
      last = null
      return close ? 'scanEnd' : 'own'
    }
    // A modifier such as the Shift of a capital letter is neither: it does
    // not break a scan.
    return 'own'
  }
}
