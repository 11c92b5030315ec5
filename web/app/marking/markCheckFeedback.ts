// What the open workplace does with the answers about its scanned codes: a
// failed code is a warning the worker hears, and its message is kept for the
// withdrawal question; otherwise one short note.
import { playScanEffects } from '../scanning/scanDecision'
import type { WorkSession } from '../workplace/workSession'
import { onMarkCheckResults, type MarkCheckListener } from './markCheckQueue'
import { failedMarks, markNoticeSummary, type MarkCheckResult } from './markStatus'

/** What an open document keeps of the answers: the messages of the codes that failed the check. */
export interface MarkChecks {
  readonly badReasons: readonly string[]
  stop(): void
}

function showMarkCheckResults(
  session: WorkSession,
  marks: { badReasons: readonly string[] },
  results: readonly MarkCheckResult[],
): void {
  for (const r of results) {
    console.log(
      '[чз] проверка марки:',
      r.code,
      r.status,
      r.ok ? 'ok' : 'отказ',
      r.statusTitle ?? '',
      r.ownerInn ?? '',
      r.message,
    )
  }
  const failed = failedMarks(results)
  if (failed.length > 0) {
    marks.badReasons = [...marks.badReasons, ...failed.map((r) => r.message)]
    session.showWarning(`⚠️ ${failed[0]!.message}`)
    playScanEffects('tooMuch', 'warning')
    return
  }
  const note = markNoticeSummary(results)
  if (note) session.showMarkNote(note)
}

export function watchMarkChecks(
  session: WorkSession,
  subscribe: (listener: MarkCheckListener) => () => void = onMarkCheckResults,
): MarkChecks {
  const marks = { badReasons: [] as readonly string[], stop: () => {} }
  marks.stop = subscribe((results) => showMarkCheckResults(session, marks, results))
  return marks
}
