// What the open workplace does with the answers about its scanned codes: a
// failed code is a warning the worker hears, and its message is kept for the
// withdrawal question; otherwise one short note.
import { playScanEffects } from '../scanning/scanDecision'
import { perSession } from '../workplace/perSession'
import type { WorkSession } from '../workplace/workSession'
import { onMarkCheckResults, type MarkCheckListener } from './markCheckQueue'
import { failedMarks, markNoticeSummary, type MarkCheckResult } from './markStatus'

const marksOf = perSession(() => ({ badReasons: [] as string[] }))

/** The messages of the codes that failed the check while this session was open. */
export function badMarkReasons(session: WorkSession): string[] {
  return marksOf(session).badReasons
}

export function showMarkCheckResults(session: WorkSession, results: readonly MarkCheckResult[]): void {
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
    const marks = marksOf(session)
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
): () => void {
  return subscribe((results) => showMarkCheckResults(session, results))
}
