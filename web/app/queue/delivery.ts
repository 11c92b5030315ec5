// The one road of a finished document to the service: the finish button, its
// retry and the send queue all come here. A finish is one payload with one
// finish time (timeline.completedAt) however often it is sent, so the service
// knows a repeat for the same finish and carries it out once. Once the
// service has it, this device writes down what follows: the completed mark,
// the sent marks, the cleared scan progress and the end of its queued copies.
import { isRecord } from '../wire/fields'
import {
  completeDocument,
  type CompletionAnswer,
  type CompletionRequest,
} from '../documents/completeDocument'
import { recordSentMarks } from '../workplace/markHistory'
import { clearScanState } from '../workplace/scanState'
import { dropQueuedFinish, type NewQueueEntry } from './sendQueue'
import { markFinished, sendingOf, sendingSettled, type SendingCompletion } from './sendingRecord'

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

interface Sending {
  entry: NewQueueEntry
  answer: Promise<CompletionAnswer>
}

// One send of a document at a time, whoever asks (the worker's retry, the
// queue): a second caller waits for the first's outcome instead of sending
// the same finish again beside it.
const sending = new Map<string, Sending>()

const sameFinish = (a: NewQueueEntry, b: NewQueueEntry): boolean =>
  a.role === b.role && a.timeline.completedAt === b.timeline.completedAt

/**
 * Sends every page of the finish; once the service took it, what follows is
 * written down before this resolves. Fails as the send failed.
 */
export async function deliver(entry: NewQueueEntry, mark?: SendingCompletion): Promise<CompletionAnswer> {
  let running = sending.get(entry.documentId)
  while (running) {
    try {
      const answer = await running.answer
      if (sameFinish(running.entry, entry)) {
        if (mark) await markFinished(mark)
        return answer
      }
    } catch {
      // The first send failed: this caller tries for itself.
    }
    const next = sending.get(entry.documentId)
    running = next === running ? undefined : next
  }
  const answer = send(entry, mark)
  const mine: Sending = { entry, answer }
  sending.set(entry.documentId, mine)
  try {
    return await answer
  } finally {
    if (sending.get(entry.documentId) === mine) sending.delete(entry.documentId)
  }
}

async function send(entry: NewQueueEntry, mark?: SendingCompletion): Promise<CompletionAnswer> {
  const answer = await completeDocument(requestOf(entry))
  // Written down before anything else, so that a crash from here on cannot
  // make the worker finish again a document the service has done. A queued
  // finish whose record on its way is still kept was never marked durably.
  const record = mark ?? (await sendingOf(entry))
  const marked = record ? await markFinished(record) : true
  recordSentMarks(entry.markIdentities)
  await Promise.all([clearScanState(entry.documentId), dropQueuedFinish(entry)])
  // Where the mark did not reach the disk, the record of the finish on its
  // way stays: the next start sends it again with its finish time, which the
  // service answers as it did, instead of the worker finishing it anew.
  if (marked) await sendingSettled(entry.documentId)
  for (const hook of deliveredHooks) {
    try {
      hook(entry, answer)
    } catch (e) {
      console.warn('[sendQueue] после отправки:', e)
    }
  }
  return answer
}
