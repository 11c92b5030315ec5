// A scan typed into the program, waited for until the page shows its answer.
import { execFileSync } from 'node:child_process'
import { focusWindow, typeCode } from './wedge.mjs'

/**
 * Scans once and waits until `shown` (a script returning true) finds the
 * answer on the page. Now and then the X server hands the Return that
 * xdotool sends right after the code to the page as the text "\n" rather
 * than as Enter, and the code stays in the scanner field: a second Return
 * takes it, as a worker presses Enter when no beep came.
 */
export async function scanShown(driver, code, shown) {
  focusWindow(driver)
  typeCode(code)
  for (let attempt = 0; ; attempt++) {
    try {
      return await driver.waitFor(shown, 8000)
    } catch (e) {
      if (attempt >= 2) throw e
      focusWindow(driver)
      execFileSync('xdotool', ['key', 'Return'])
    }
  }
}
