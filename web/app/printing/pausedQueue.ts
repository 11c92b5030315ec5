// A paused CUPS queue still takes jobs: lp says nothing is wrong, and the
// label waits there until the printer is switched back on. The way back is
// a command: the CUPS web pages name their buttons in the system's language.
import type { Printer } from './records'

/** The paused queue a job to `chosen` (null: the system's default) went to, or null. */
export function pausedQueue(printers: Printer[], chosen: string | null): string | null {
  const queue = printers.find((p) => (chosen === null ? p.isDefault : p.name === chosen))
  return queue && !queue.isOnline ? queue.name : null
}

export function waitingInQueueText(name: string): string {
  return `Задание в очереди, но принтер «${name}» приостановлен — этикетка напечатается, когда его включат командой «cupsenable ${name}».`
}
