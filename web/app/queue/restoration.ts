// What a finish waits for at start: the send queue, the completed marks and
// the completion cut off on its way are put back by their keepers (start-up
// restores them with the other kept records). Until that is done no screen
// may offer a finished document as work, nor may a finish get a finish time
// of its own while an earlier finish of the same document is still held
// here: the service would carry it out twice.
import { completedMap, type CompletionRole } from '../documents/completedDocs'
import { RESTORE_GIVE_UP_MS } from '../storage/keptRecords'
import { readQueue } from './sendQueue'
import { sendingKeeper } from './finishRecord'
import { sendingFinishTime } from './sendingRecord'

/**
 * Resolves once the queue and the completed marks are back in place, and the
 * cut-off completions queued; the screens of documents wait for it.
 */
export function finishesRestored(): Promise<void> {
  return sendingKeeper.restoredInTime()
}

/**
 * The device's storage did not give the kept finishes back within the time a
 * worker can be kept waiting: a finish now could not know whether it is a
 * new one, so it is not made.
 */
export class RestoreNotAnsweringError extends Error {
  constructor() {
    super('kept finishes not restored in time')
    this.name = 'RestoreNotAnsweringError'
  }
}

async function restoredOrGiveUp(): Promise<void> {
  let timer: ReturnType<typeof setTimeout> | undefined
  const gaveUp = new Promise<false>(
    (resolve) => (timer = setTimeout(() => resolve(false), RESTORE_GIVE_UP_MS)),
  )
  const restored = await Promise.race([sendingKeeper.restored().then(() => true), gaveUp])
  clearTimeout(timer)
  if (!restored) throw new RestoreNotAnsweringError()
}

/**
 * The finish time of an earlier finish of the document in the role that this
 * device still holds: cut off on its way, queued, or delivered and marked
 * completed; none when there is none. A finish moves from the first of these
 * to the last, each written before the one before it is let go, so they are
 * read in that order and none is missed while it moves. Fails with
 * `RestoreNotAnsweringError` when the restore has not ended within the
 * screens' limit.
 */
export async function earlierFinishTime(
  documentId: string,
  role?: CompletionRole,
): Promise<number | undefined> {
  // The restore itself, not the screens' wait for it: a finish must not take
  // a time of its own while a cut-off finish may still come back. Past the
  // screens' limit it fails instead of keeping the worker waiting for good.
  await restoredOrGiveUp()
  const cut = await sendingFinishTime(documentId, role)
  if (cut !== undefined) return cut
  const queued = readQueue().find((e) => e.documentId === documentId && e.role === role)?.timeline
    ?.completedAt
  if (typeof queued === 'number') return queued
  const marked = completedMap().get(documentId)
  return marked?.role === role ? marked?.finishedAt : undefined
}
