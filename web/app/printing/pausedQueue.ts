// A paused CUPS queue still takes jobs: lp says nothing is wrong, and the
// label waits there until the printer is switched back on.
import type { Printer } from './records'

/** The paused queue a job to `chosen` (null: the system's default) went to, or null. */
export function pausedQueue(printers: Printer[], chosen: string | null): string | null {
  const queue = printers.find((p) => (chosen === null ? p.isDefault : p.name === chosen))
  return queue && !queue.isOnline ? queue.name : null
}

export function waitingInQueueText(name: string): string {
  return `Задание в очереди, но принтер «${name}» приостановлен — этикетка напечатается, когда его включат: в веб-интерфейсе CUPS (http://localhost:631 → Printers → ${name} → Resume Printer) или командой «cupsenable ${name}».`
}
