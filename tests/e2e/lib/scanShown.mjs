// A scan typed into the program, waited for until the page shows its answer.
import { focusWindow, typeCode } from './wedge.mjs'

/**
 * Scans once (the scanner ending the code with `ending`, Enter unless given)
 * and waits until `shown` (a script returning true) finds the answer on the page.
 */
export async function scanShown(driver, code, shown, { ending } = {}) {
  focusWindow(driver)
  typeCode(code, { ending })
  return driver.waitFor(shown)
}
