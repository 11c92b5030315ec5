// A demo lives in the page's memory and ends with it: when the window's page
// dies or is ended and the shell loads it again, the demo is gone, and the
// worker is told that rather than that their work is in place. Whether a
// demo was playing is kept where the page that died does not take it along
// (the engine keeps localStorage in its network process); a plain start of
// the program forgets it.
import { recoveredByShell } from '../shell/restarted'

const KEY = 'vn_demo_playing'

export function notePlaying(playing: boolean): void {
  try {
    if (playing) localStorage.setItem(KEY, '1')
    else localStorage.removeItem(KEY)
  } catch (e) {
    console.warn('[демо] не удалось отметить демо-режим:', e)
  }
}

let endedByRecovery: boolean | null = null

/** Whether this page was loaded again after trouble that ended a demo; read once per page. */
export function demoEndedByRecovery(): boolean {
  if (endedByRecovery === null) {
    endedByRecovery = recoveredByShell() && localStorage.getItem(KEY) === '1'
    notePlaying(false)
  }
  return endedByRecovery
}
