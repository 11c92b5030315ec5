// The one road of a finished document to the service: the finish button, its
// retry and the send queue all come here. A finish is one payload with one
// finish time (timeline.completedAt) however often it is sent, so the service
// knows a repeat for the same finish and carries it out once. The service's
// answer, a delivery or a refusal, is settled before this resolves.
import { isRecord } from '../wire/fields'
import { isKnownRefusal } from '../documents/completion'
import {
  completeDocument,
  type CompletionAnswer,
  type CompletionRequest,
} from '../documents/completeDocument'
import { settle, type FinishRecord } from './finishRecord'
import type { NewQueueEntry } from './sendQueue'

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
// queue): a second caller of the same finish shares the first's outcome,
// whatever it is, instead of sending the same finish again beside it.
const sending = new Map<string, Sending>()

const sameFinish = (a: NewQueueEntry, b: NewQueueEntry): boolean =>
  a.role === b.role && a.timeline.completedAt === b.timeline.completedAt

/**
 * Sends every page of the finish and settles the service's answer, unless the
 * service has answered it already. Fails as the send failed.
 */
export async function deliver(finish: FinishRecord): Promise<CompletionAnswer> {
  const { entry } = finish
  let running = sending.get(entry.documentId)
  while (running) {
    // A refusal that can pass (taken, the wrong stage), sent again, could be
    // carried out while the device shows it refused.
    if (sameFinish(running.entry, entry)) return running.answer
    // Another finish of the document: this one goes after it.
    await running.answer.catch(() => undefined)
    const next = sending.get(entry.documentId)
    running = next === running ? undefined : next
  }
  // Answered while this caller waited for its turn or its record's write.
  if (finish.outcome?.kind === 'delivered') return finish.outcome.answer
  if (finish.outcome) throw finish.outcome.error
  const answer = send(finish)
  const mine: Sending = { entry, answer }
  sending.set(entry.documentId, mine)
  try {
    return await answer
  } finally {
    if (sending.get(entry.documentId) === mine) sending.delete(entry.documentId)
  }
}

async function send(finish: FinishRecord): Promise<CompletionAnswer> {
  let answer: CompletionAnswer
  try {
    answer = await completeDocument(requestOf(finish.entry))
  } catch (e) {
    if (isKnownRefusal(e)) await settle(finish, { kind: 'refused', error: e })
    throw e
  }
  await settle(finish, { kind: 'delivered', answer })
  return answer
}
