// The characters a wedge scanner has typed so far, and when they count as
// a whole code: at Enter, or, for scanners that send none, once the scanner
// has been silent for 150 ms. Silence is read from the keys' own time stamps
// (when the X server had them), never from when the page got to them: on a
// busy computer the page is handed keys struck 4 ms apart hundreds of
// milliseconds apart, and that must neither cut a code in two nor join two.
// Nor can the page's own silence tell a scanner that stopped from keys the
// window has not passed on yet, so a code is taken on silence only once the
// window says every key it had has reached the page. Whether the silence
// ends a code is the caller's to say: a scanner's keys are a code, a hand's
// wait for the hand's Enter.
import { SCANNER_GAP_MS } from '../keyboard/scanBurst'
import { GS } from '../keyboard/scannerKeys'
import { stripSymbologyPrefix } from './wedgeKeys'

/** Blanks and group separators after a code's last character: a scanner's ending, no part of the code. */
function withoutEnding(text: string): string {
  let end = text.length
  while (end > 0 && (text[end - 1] === GS || /\s/.test(text[end - 1]!))) end--
  return text.slice(0, end)
}

export const WEDGE_IDLE_MS = SCANNER_GAP_MS

/**
 * A wait that ends this much after its time found the page busy: keys
 * struck in time may still be queued behind that work, so the wait starts
 * again instead of taking the code.
 */
const LATE_WAIT_MS = 30

export interface TextHolder {
  value: string
}

/** A key of the scanner: when it was struck (its event's time stamp) and when the page got to it. */
interface KeyTime {
  struck: number
  handled: number
}

/**
 * How long after the page got to a code's last key it waits for more: the
 * idle time, and twice as long as that key took to reach the page. The
 * engine hands the page one key at a time, the next only once the page has
 * answered the one before, so a key struck right after this one arrives a
 * round trip later, and this key's delay was one way.
 */
function quietWait(last: KeyTime | null): number {
  return last ? WEDGE_IDLE_MS + 2 * Math.max(0, last.handled - last.struck) : WEDGE_IDLE_MS
}

export interface WedgeBufferOptions {
  now?: () => number
  /**
   * Resolves once every key the window already had has reached the page;
   * without it (a page outside the desktop window) the page's silence is
   * the scanner's.
   */
  keysDelivered?: () => Promise<unknown>
  /**
   * Whether the keys typed so far are a code that silence (or a key struck
   * after it) ends; a hand's keys wait for Enter. Without it they always are.
   */
  silenceEnds?: () => boolean
}

/** onTaken gets the code without its symbology prefix; an empty text when nothing was typed. */
export function createWedgeBuffer(
  text: TextHolder,
  onTaken: (code: string) => void,
  { now = () => performance.now(), keysDelivered, silenceEnds = () => true }: WedgeBufferOptions = {},
) {
  let timer: ReturnType<typeof setTimeout> | null = null
  let last: KeyTime | null = null
  /** An Enter ended the text: its silence takes all of it. */
  let entered = false
  /** Changes with every wait set or dropped: a delivery answered for an older wait is ignored. */
  let waits = 0

  function cancel() {
    if (timer !== null) clearTimeout(timer)
    timer = null
    waits++
  }

  /** The silence ends an entered text, and a code; a hand's keys wait on. */
  function atSilence() {
    if (entered || silenceEnds()) take()
    else cancel()
  }

  /** Takes the code after its silence, once the window has no key of it left to pass on. */
  function takeWhenDelivered() {
    if (!keysDelivered) return atSilence()
    const wait = waits
    const lastKey = last
    void keysDelivered()
      .catch(() => undefined)
      .then(() => {
        if (wait !== waits) return
        // A key that was waiting in the window arrived meanwhile (a group
        // separator, which sets no wait of its own): the silence starts again.
        if (last !== lastKey) schedule()
        else atSilence()
      })
  }

  function take() {
    cancel()
    last = null
    entered = false
    const code = stripSymbologyPrefix(withoutEnding(text.value).trim())
    text.value = ''
    onTaken(code)
  }

  function wait(ms: number) {
    cancel()
    const due = now() + ms
    timer = setTimeout(() => {
      timer = null
      const at = now()
      if (at - due > LATE_WAIT_MS) return wait(quietWait(last))
      const left = last ? last.handled + quietWait(last) - at : 0
      if (left > 0) wait(left)
      else takeWhenDelivered()
    }, ms)
  }

  function schedule() {
    wait(quietWait(last))
  }

  return {
    take,
    cancel,
    /**
     * A key of the scanner struck at `struck`. One struck more than the idle
     * time after the one before ends the code typed so far, however close
     * together the page got to them.
     */
    strike(struck: number) {
      const handled = now()
      // A stamp from no clock of this page's (none, or ahead of it) tells nothing.
      if (!(struck > 0 && struck <= handled)) struck = handled
      if (last && text.value && struck - last.struck > WEDGE_IDLE_MS && (entered || silenceEnds())) take()
      last = { struck, handled }
    },
    /** Takes the code once the scanner has been silent long enough after its last key. */
    schedule,
    /** An Enter ends the text: all of it is taken once the keys have been silent long enough. */
    enterLater() {
      entered = true
      schedule()
    },
    appendGroupSeparator() {
      text.value += GS
    },
  }
}
