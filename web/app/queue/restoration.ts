// What a finish waits for at start: the send queue, the completed marks and
// the completion cut off on its way are put back by their keepers (start-up
// restores them with the other kept records). Until that is done no screen
// may offer a finished document as work, nor may a finish get a finish time
// of its own while an earlier finish of the same document is still held
// here: the service would carry it out twice.
import { completedMap, type CompletionRole } from '../documents/completedDocs'
import { readQueue } from './sendQueue'
import { sendingFinishTime, sendingKeeper } from './sendingRecord'

/**
 * Resolves once the queue and the completed marks are back in place, and the
 * cut-off completions queued; the screens of documents wait for it.
 */
export function finishesRestored(): Promise<void> {
  return sendingKeeper.restoredInTime()
}

/**
 * The finish time of an earlier finish of the document in the role that this
 * device still holds: cut off on its way, queued, or delivered and marked
 * completed; none when there is none. A finish moves from the first of these
 * to the last, each written before the one before it is let go, so they are
 * read in that order and none is missed while it moves.
 */
export async function earlierFinishTime(
  documentId: string,
  role?: CompletionRole,
): Promise<number | undefined> {
  // The restore itself, however long it takes: a finish must not take a time
  // of its own while a cut-off finish may still come back.
  await sendingKeeper.restored()
  const cut = await sendingFinishTime(documentId, role)
  if (cut !== undefined) return cut
  const queued = readQueue().find((e) => e.documentId === documentId && e.role === role)?.timeline
    ?.completedAt
  if (typeof queued === 'number') return queued
  const marked = completedMap().get(documentId)
  return marked?.role === role ? marked?.finishedAt : undefined
}
