// The one road of a finished document to the service: the finish button, its
// retry and the send queue all come here. A finish is one payload with one
// finish time (timeline.completedAt) however often it is sent, so the service
// knows a repeat for the same finish and carries it out once. Once the
// service has it, this device writes down what follows: the completed mark,
// the sent marks, the cleared scan progress and the end of its queued copies.
import { isRecord } from '../wire/fields'
import { isKnownRefusal } from '../documents/completion'
import {
  completeDocument,
  type CompletionAnswer,
  type CompletionRequest,
  type RefusalError,
} from '../realtime'
import { recordSentMarks } from '../workplace/markHistory'
import { clearScanState } from '../workplace/scanState'
import { markCompleted } from './completedDocs'
import { flushSoon } from './flush'
import { dropQueuedFinish, enqueueDocument, type NewQueueEntry } from './sendQueue'
import { noteSending, sendingSettled, type SendingCompletion } from './sendingRecord'

export type Finish = SendingCompletion

export type FinishOutcome =
  | { kind: 'delivered'; answer: CompletionAnswer }
  | { kind: 'refused'; error: RefusalError }
  /** Kept on the device; the error says why it did not go now. */
  | { kind: 'queued'; error: unknown }
  /** Neither sent nor durably kept. */
  | { kind: 'unsaved'; error: unknown }

type DeliveredHook = (entry: NewQueueEntry, answer: CompletionAnswer) => void

const deliveredHooks: DeliveredHook[] = []

/** What other parts do when a finish got through, by whatever road. */
export function onDelivered(hook: DeliveredHook): void {
  deliveredHooks.push(hook)
}

/** The worker's answer as the wire carries it; entries of earlier versions hold {withdraw: answer}. */
export function withdrawAnswerOf(value: unknown): boolean | undefined {
  if (typeof value === 'boolean') return value
  return isRecord(value) && typeof value.withdraw === 'boolean' ? value.withdraw : undefined
}

function requestOf(entry: NewQueueEntry): CompletionRequest {
  return {
    documentId: entry.documentId,
    type: entry.documentType,
    items: entry.items,
    timeline: entry.timeline,
    withdraw: withdrawAnswerOf(entry.withdraw),
    role: entry.role,
    boxes: entry.boxes,
    answers: entry.answers,
  }
}

/**
 * Sends every page of the finish; once the service took it, what follows is
 * written down before this resolves. Fails as the send failed.
 */
export async function deliver(entry: NewQueueEntry, mark?: Finish): Promise<CompletionAnswer> {
  const answer = await completeDocument(requestOf(entry))
  // Written down before anything else, so that a crash from here on cannot
  // make the worker finish again a document the service has done.
  if (mark) await markCompleted(entry.documentId, mark.by, mark.summary, mark.role)
  recordSentMarks(entry.markIdentities)
  await Promise.all([clearScanState(entry.documentId), dropQueuedFinish(entry)])
  await sendingSettled(entry.documentId)
  for (const hook of deliveredHooks) {
    try {
      hook(entry, answer)
    } catch (e) {
      console.warn('[sendQueue] после отправки:', e)
    }
  }
  return answer
}

/** Sends a finish the worker made; what cannot go now is queued, while the worker watches. */
export async function finishDocument(finish: Finish, online: boolean): Promise<FinishOutcome> {
  if (!online) return queueFinish(finish, new Error('offline'))
  await noteSending(finish)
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
  if (queued) await markCompleted(entry.documentId, finish.by, finish.summary, finish.role)
  await sendingSettled(entry.documentId)
  if (!queued) return { kind: 'unsaved', error }
  // Queued while the connection is up (an answer lost, a page refused): it
  // goes now, not at the next reconnect.
  flushSoon()
  return { kind: 'queued', error }
}
