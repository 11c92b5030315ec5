// A finish the worker made, while the worker watches: sent now when online,
// else (or when sending fails short of a refusal) kept in the send queue,
// which goes out at once when the connection is up.
import { isKnownRefusal } from '../documents/completion'
import { ServerRejectedError, type RefusalError } from '../realtime'
import type { CompletionAnswer } from '../documents/completeDocument'
import { deliver } from './delivery'
import { finishOnItsWay, settle, type FinishRecord } from './finishRecord'
import { flushLater, flushSoon } from './flush'
import type { SendingCompletion } from './sendingRecord'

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
  const record = await finishOnItsWay(finish)
  // Answered already, by the queue's send of the same finish: its answer is
  // the worker's, never a second send.
  if (record.outcome?.kind === 'delivered') return record.outcome
  if (record.outcome) return { kind: 'refused', error: record.outcome.error }
  if (!online) return queueFinish(record, new Error('offline'))
  try {
    return { kind: 'delivered', answer: await deliver(record) }
  } catch (e) {
    console.warn('[DocumentWork] ошибка завершения:', e)
    if (isKnownRefusal(e)) return { kind: 'refused', error: e }
    return queueFinish(record, e)
  }
}

async function queueFinish(record: FinishRecord, error: unknown): Promise<FinishOutcome> {
  if (!(await settle(record, { kind: 'queued' }))) return { kind: 'unsaved', error }
  // Queued while the connection is up with its answer lost: it goes now, not
  // at the next reconnect. A page the service turned down waits for the
  // retry time or the worker.
  if (error instanceof ServerRejectedError) flushLater()
  else flushSoon()
  return { kind: 'queued', error }
}
