// The characters a wedge scanner has typed so far, and when they count as
// a whole code: at Enter, or 150 ms after the last character for scanners
// that send no Enter.
import { GS, stripSymbologyPrefix } from './wedgeKeys'

export const WEDGE_IDLE_MS = 150

export interface TextHolder {
  value: string
}

/** onTaken gets the code without its symbology prefix; an empty text when nothing was typed. */
export function createWedgeBuffer(text: TextHolder, onTaken: (code: string) => void) {
  let timer: ReturnType<typeof setTimeout> | null = null

  function cancel() {
    if (timer !== null) clearTimeout(timer)
    timer = null
  }

  function take() {
    cancel()
    const code = stripSymbologyPrefix(text.value.trim())
    text.value = ''
    onTaken(code)
  }

  function schedule() {
    cancel()
    timer = setTimeout(take, WEDGE_IDLE_MS)
  }

  return {
    take,
    schedule,
    cancel,
    appendGroupSeparator() {
      text.value += GS
    },
    append(char: string) {
      text.value += char
      schedule()
    },
  }
}
