// A scan typed into the program, waited for until the page shows its answer.
import { focusWindow, typeCode } from './wedge.mjs'

/** Scans once and waits until `shown` (a script returning true) finds the answer on the page. */
export async function scanShown(driver, code, shown) {
  focusWindow(driver)
  typeCode(code)
  return driver.waitFor(shown)
}
