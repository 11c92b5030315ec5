// A keyboard-wedge scanner for Chromium. A scanner strikes its keys a few
// milliseconds apart and the page judges a code by the keys' time stamps;
// keys sent one command at a time, as page.keyboard does, are stamped when
// each arrives, so a busy machine spaces them out and cuts the code in two.
// These keys carry the times a scanner would have struck them, as the
// X server stamps a real scanner's keys however late the page gets them.
import { setTimeout } from 'node:timers/promises'

const GS = '\u001d'
const KEY_MS = 5
/** A worker takes this long at least from one code to the next. */
const BETWEEN_CODES_MS = 300

const sessions = new WeakMap()

async function scannerOf(page) {
  let scanner = sessions.get(page)
  if (!scanner) {
    scanner = { cdp: await page.context().newCDPSession(page), lastStrike: 0 }
    sessions.set(page, scanner)
  }
  return scanner
}

function keyEvents(ch) {
  if (ch === GS) {
    const key = { key: ']', code: 'BracketRight', windowsVirtualKeyCode: 221, modifiers: 2 }
    return [
      { type: 'rawKeyDown', ...key },
      { type: 'keyUp', ...key },
    ]
  }
  if (ch === '\r') {
    const key = { key: 'Enter', code: 'Enter', windowsVirtualKeyCode: 13 }
    return [
      { type: 'keyDown', ...key, text: '\r', unmodifiedText: '\r' },
      { type: 'keyUp', ...key },
    ]
  }
  return [
    { type: 'keyDown', key: ch, text: ch, unmodifiedText: ch },
    { type: 'keyUp', key: ch },
  ]
}

/** Types the code and Enter as a scanner does, a group separator (GS) as Ctrl+]. */
export async function scanCode(page, code) {
  const scanner = await scannerOf(page)
  const keys = [...code, '\r']
  // Every key is struck before it is sent: a time stamp ahead of the page's clock tells it nothing.
  const start = Math.max(Date.now() - keys.length * KEY_MS - 1, scanner.lastStrike + BETWEEN_CODES_MS)
  const last = start + (keys.length - 1) * KEY_MS
  if (last >= Date.now()) await setTimeout(last - Date.now() + 1)
  // The code's keys go to the browser together, as a scanner's reach the
  // window. Sent one command after the other's answer, a stall of this test
  // process between two of them is a silence that a page outside the desktop
  // window (with no window to ask whether keys are still on their way) must
  // take for the scanner's end, and the code arrives cut in two.
  const sent = []
  for (const [i, ch] of keys.entries()) {
    const at = start + i * KEY_MS
    for (const event of keyEvents(ch))
      sent.push(scanner.cdp.send('Input.dispatchKeyEvent', { ...event, timestamp: at / 1000 }))
  }
  await Promise.all(sent)
  scanner.lastStrike = last
}
