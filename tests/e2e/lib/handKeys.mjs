// A worker's own typing on a Russian desktop, through the X server. The
// virtual display's keyboard has no key for a Russian letter, and xdotool
// types one by lending it a spare key for the stroke and taking the key
// back at once: a program that reads the stroke after that, as a busy
// computer's does, finds the key bare and loses the letter. A Russian
// desktop has its letters on keys of their own, so each letter typed here
// gets a spare key of its own first.
import { execFileSync } from 'node:child_process'

const keysymOf = (c) => `U${c.codePointAt(0).toString(16).toUpperCase().padStart(4, '0')}`

// Read anew each time: a letter given a key in an earlier case keeps it,
// and only the letters without one take a spare key.
function keysFor(text) {
  const keys = execFileSync('xmodmap', ['-pke'], { encoding: 'utf8' }).split('\n')
  const missing = [...new Set(text)].filter(
    (c) => c > '\x7e' && !keys.some((line) => line.split(/\s+/).includes(keysymOf(c))),
  )
  if (missing.length === 0) return
  // From the top down: xdotool lends the lowest spare key, and keeps one.
  const spare = keys
    .map((line) => /^keycode\s+(\d+) =\s*$/.exec(line)?.[1])
    .filter(Boolean)
    .reverse()
  if (spare.length <= missing.length) throw new Error(`no spare keys left for "${missing.join('')}"`)
  execFileSync(
    'xmodmap',
    missing.flatMap((c, i) => ['-e', `keycode ${spare[i]} = ${keysymOf(c)}`]),
  )
}

/** Types the text as a hand, into the focused window; `delayMs` is xdotool's, which spaces the strokes by half of it. */
export function typeText(text, delayMs) {
  keysFor(text)
  execFileSync('xdotool', ['type', '--delay', String(delayMs), '--', text])
}
