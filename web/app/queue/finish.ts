// A finish the worker made, while the worker watches: sent now when online,
// else (or when sending fails short of a refusal) kept in the send queue,
// which goes out at once when the connection is up.
import { isKnownRefusal } from '../documents/completion'
import { ServerRejectedError, type RefusalError } from '../realtime'
import type { CompletionAnswer } from '../documents/completeDocument'
import { deliver } from './delivery'
import { flushLater, flushSoon } from './flush'
import { enqueueDocument } from './sendQueue'
import { markFinished, noteSending, sendingSettled, type SendingCompletion } from './sendingRecord'

export type Finish = SendingCompletion

export type FinishOutcome =
  | { kind: 'delivered'; answer: CompletionAnswer }
  | { kind: 'refused'; error: RefusalError }
  /** Kept on the device; the error says why it did not go now. */
  | { kind: 'queued'; error: unknown }
  /** Neither sent nor durably kept. */
  | { kind: 'unsaved'; error: unknown }

/** Sends a finish the worker made; what cannot go now is queued, while the worker watches. */
export async function finishDocument(finish: Finish, online: boolean): Promise<FinishOutcome> {
  // Written down first on either road: a finish queued offline may go out
  // with the connection's return before its completed mark is on disk, and
  // only this record lets the next start mark it with its finish time.
  await noteSending(finish)
  if (!online) return queueFinish(finish, new Error('offline'))
  try {
    return { kind: 'delivered', answer: await deliver(finish.entry, finish) }
  } catch (e) {
    console.warn('[DocumentWork] ошибка завершения:', e)
    if (!isKnownRefusal(e)) return queueFinish(finish, e)
    await sendingSettled(finish.entry.documentId)
    return { kind: 'refused', error: e }
  }
}

async function queueFinish(finish: Finish, error: unknown): Promise<FinishOutcome> {
  const { entry } = finish
  const queued = await enqueueDocument(entry)
  // The record of the finish on its way goes only once the queue and the
  // mark hold it on disk: a kill would leave nothing else with its finish
  // time, and the worker would finish the document again with a new one.
  if (queued && (await markFinished(finish))) await sendingSettled(entry.documentId)
  if (!queued) return { kind: 'unsaved', error }
  // Queued while the connection is up with its answer lost: it goes now, not
  // at the next reconnect. A page the service turned down waits for the
  // retry time or the worker.
  if (error instanceof ServerRejectedError) flushLater()
  else flushSoon()
  return { kind: 'queued', error }
}
