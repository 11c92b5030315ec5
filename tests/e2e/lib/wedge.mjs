// The keyboard-wedge scanner of the program tests: codes typed through the X
// server into the program's window, key by key, then Enter.
import { execFileSync } from 'node:child_process'

export function typeCode(code) {
  execFileSync('xdotool', ['type', '--delay', '5', '--', code])
  execFileSync('xdotool', ['key', 'Return'])
}

/** Gives the keyboard to this driver's program, not to a window an earlier one left. */
export function focusWindow(driver) {
  const pid = execFileSync('pgrep', ['-n', '-f', '--', driver.marker], { encoding: 'utf8' }).trim()
  const id = execFileSync(
    'xdotool',
    ['search', '--sync', '--onlyvisible', '--pid', pid, '--name', 'Варнокет'],
    { encoding: 'utf8' },
  )
    .trim()
    .split('\n')[0]
  execFileSync('xdotool', ['windowfocus', '--sync', id])
}

/**
 * Scans until the program shows the feedback, as a worker scans again when
 * no beep came: keys typed while the window is still taking the focus can be
 * lost on a busy machine. An answer that came late to the earlier try counts,
 * so a slow answer is never scanned twice.
 */
export async function scanUntil(driver, code, feedback) {
  const seen = `return document.querySelector('[data-test="feedback"]')?.innerText === ${JSON.stringify(feedback)}`
  for (let attempt = 0; ; attempt++) {
    if (attempt > 0 && (await driver.execute(seen))) return
    typeCode(code)
    try {
      return await driver.waitFor(seen, 10000)
    } catch (e) {
      if (attempt >= 2) {
        const shown = await driver.execute(
          `return [document.querySelector('[data-test="feedback"]')?.innerText, document.activeElement?.outerHTML.slice(0, 120), location.hash]`,
        )
        throw new Error(`${e.message}; the program shows ${JSON.stringify(shown)}`)
      }
      focusWindow(driver)
    }
  }
}
