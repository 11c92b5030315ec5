// What a message costs the page once decoded, read from its text before it is
// decoded: every array, object and list element becomes a value the page
// holds, so a short frame of "[]," is millions of arrays. Characters inside
// strings cost only their characters and are not counted here.

/**
 * The most values one message may decode to: arrays, objects and list or
 * record entries. The largest honest answer, a 5,000-position document, has
 * about 200,000.
 */
export const MAX_MESSAGE_VALUES = 1_000_000

const QUOTE = 0x22
const BACKSLASH = 0x5c
const COMMA = 0x2c
const BRACKET = 0x5b
const BRACE = 0x7b

/**
 * The values the text from `start` to `end` decodes to, counted up to just
 * over `limit`: a count above `limit` means "too many", whatever the rest.
 */
export function decodedValues(text: string, limit: number, start = 0, end = text.length): number {
  let count = 0
  let at = start
  while (at < end) {
    const code = text.charCodeAt(at)
    if (code === QUOTE) {
      // Jump to the closing quote: one not preceded by an odd run of backslashes.
      let close = text.indexOf('"', at + 1)
      while (close > 0 && close < end) {
        let slashes = 0
        while (text.charCodeAt(close - 1 - slashes) === BACKSLASH) slashes += 1
        if (slashes % 2 === 0) break
        close = text.indexOf('"', close + 1)
      }
      if (close < 0 || close >= end) return count
      at = close + 1
      continue
    }
    if (code === COMMA || code === BRACKET || code === BRACE) {
      count += 1
      if (count > limit) return count
    }
    at += 1
  }
  return count
}
