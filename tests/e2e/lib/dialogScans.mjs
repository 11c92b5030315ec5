// A scanner's code typed while a dialog is open, and a worker's own Enter
// after it, in the real program: what the dialog said and what was heard.
import { execFileSync } from 'node:child_process'
import { sleep } from './webdriver.mjs'
import { focusWindow, typeCode } from './wedge.mjs'

export const REFUSED = 'Код не засчитан: сначала ответьте на этот вопрос, потом сканируйте.'

/** From now on `window.__sounds` lists the length in seconds of every sound the page starts. */
export const WATCH_SOUNDS = `if (!window.__sounds) {
    window.__sounds = []
    const start = AudioBufferSourceNode.prototype.start
    AudioBufferSourceNode.prototype.start = function (...args) {
      window.__sounds.push(this.buffer?.duration)
      return start.apply(this, args)
    }
  }`

/** The length of the error sound, decoded as the page's engine decodes it. */
export async function errorSoundLength(driver) {
  const { ok, err } = await driver.executeAsync(`const answer = await fetch('/assets/sounds/errorSound.mp3')
    const engine = new OfflineAudioContext(1, 1, 22050)
    return (await engine.decodeAudioData(await answer.arrayBuffer())).duration`)
  if (err) throw new Error(`the error sound did not decode: ${err}`)
  return ok
}

/**
 * Scans `code` over the dialog `test` (the scanner ending it with `ending`,
 * Enter unless given) and waits until the dialog says the code was not
 * counted and the error sound started. A code whose keys the window missed
 * is scanned again, as a worker scans again when no beep came.
 */
export async function scanRefused(driver, test, code, errorLength, { ending } = {}) {
  await driver.execute(`window.__sounds.length = 0`)
  const refused = `return document.querySelector('[data-test="${test}"] [data-test="scan-refused"]')?.innerText === ${JSON.stringify(REFUSED)} && window.__sounds.includes(${errorLength})`
  for (let attempt = 0; ; attempt++) {
    focusWindow(driver)
    typeCode(code, { ending })
    try {
      return await driver.waitFor(refused)
    } catch (e) {
      if (attempt >= 2) throw e
    }
  }
}

/** A worker's Enter: a key press of its own, well after the scanner's last key. */
export async function personEnter(driver) {
  await sleep(600)
  focusWindow(driver)
  execFileSync('xdotool', ['key', 'Return'])
}
