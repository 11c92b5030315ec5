// The keyboard-wedge scanner of the program tests: codes typed through the X
// server into the program's window, key by key, then the scanner's ending.
import { execFileSync } from 'node:child_process'
import { readdirSync } from 'node:fs'
import { dirname, join, resolve } from 'node:path'
import { BIN } from './webdriver.mjs'

// Beside the program, whether its path was given from the root or, as the
// bench gives it, from the checkout.
const SCANNER = join(dirname(resolve(BIN)), 'stand-in-scanner')

// The virtual display is the scanner's hardware too: it spaces a code's keys
// and stamps each as it types it. Starved by a busy computer, it stamps one
// key 100 ms and more late now and then, and a short code's keys then come
// at a fast hand's pace, which the program rightly takes for unsure. A real
// scanner keeps its own time, so the display is put ahead of the load, where
// the tests may (as root); elsewhere it keeps its place.
function raiseDisplay() {
  const display = /^:(\d+)/.exec(process.env.DISPLAY ?? '')?.[1]
  if (!display) return
  try {
    const server = execFileSync('pgrep', ['-f', `^Xvfb :${display} `], { encoding: 'utf8' })
      .trim()
      .split('\n')[0]
    const threads = readdirSync(`/proc/${server}/task`)
    execFileSync('renice', ['-n', '-10', '-p', ...threads], { stdio: 'ignore' })
  } catch {
    // Not this machine's to raise: the codes keep the display's own pace.
  }
}
raiseDisplay()

/**
 * A scanner's code: its keys `pace` ms apart, spaced by the X server itself,
 * so that a busy computer cannot stretch them as it stretches a typing
 * program's sleeps; `ending` is what the scanner sends after the code
 * ("\r" for Enter, "\r\n" for CR LF, "\t" for Tab, "" for nothing).
 */
export function typeCode(code, { pace = 5, ending = '\r' } = {}) {
  execFileSync(SCANNER, [String(pace), `${code}${ending}`])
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
 * From now on `window.__feedback` lists every text the workplace's feedback
 * showed, however briefly, and `window.__keysHanded` every key the page was handed:
 * the key, when the display stamped it and when the page got to it (ms of
 * the page's clock), which tells a code the display typed with a pause from
 * one the program cut.
 */
export function watchFeedback(driver) {
  return driver.execute(`window.__feedback = []
    window.__keysHanded = []
    window.__feedbackWatch ??= new MutationObserver(() => {
      const text = document.querySelector('[data-test="feedback"]')?.innerText
      if (text && text !== window.__feedback.at(-1)) window.__feedback.push(text)
    })
    window.__feedbackWatch.observe(document.body, { childList: true, subtree: true, characterData: true })
    if (!window.__keysWatch) {
      window.__keysWatch = true
      window.addEventListener('keydown', (e) => window.__keysHanded.push([e.key, e.timeStamp, performance.now()]), true)
    }`)
}

/** What the feedback showed, where the focus was and the keys the page was handed, for a scan's failure. */
export function scanReport(driver) {
  return driver
    .execute(
      `return { feedback: window.__feedback, focus: document.activeElement?.outerHTML.slice(0, 120), route: location.hash, keys: window.__keysHanded }`,
    )
    .then(
      (shown) => JSON.stringify(shown),
      (read) => `(could not be read: ${read.message.split('\n')[0]})`,
    )
}

/**
 * Scans until the program shows the feedback, as a worker scans again when
 * no answer came: keys typed while the window is still taking the focus can
 * be lost on a busy machine. Every text the feedback showed since the first
 * try counts, however briefly it stayed, so a slow answer is never scanned twice.
 */
export async function scanUntil(driver, code, feedback) {
  const seen = `return window.__feedback.includes(${JSON.stringify(feedback)})`
  await watchFeedback(driver)
  for (let attempt = 0; ; attempt++) {
    if (attempt > 0 && (await driver.execute(seen))) return
    typeCode(code)
    try {
      return await driver.waitFor(seen)
    } catch (e) {
      if (attempt >= 2) throw new Error(`${e.message}; the program showed ${await scanReport(driver)}`)
      focusWindow(driver)
    }
  }
}
