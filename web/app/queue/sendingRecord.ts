// The completion on its way, written down before its first page goes out.
// The program may die after the service carried a completion out and before
// this device wrote that down; the worker would then finish the document
// again and the service would do it twice. At the next start such a
// completion joins the send queue instead, and goes again as the same
// delivery (same finish time), which the service answers as it did before.
import { markCompleted, type CompletedSummary, type CompletionRole } from '../documents/completedDocs'
import { durableRead } from '../storage/durableStore'
import type { NewQueueEntry } from './sendQueue'

export const SENDING_PREFIX = 'sending:'

export interface SendingCompletion {
  entry: NewQueueEntry
  /** The completed mark it gets: who finished it, the summary and the role. */
  by: string
  summary: CompletedSummary
  role?: CompletionRole
}

const finishTimeOf = (entry: NewQueueEntry): number | undefined => {
  const at = entry.timeline?.completedAt
  return typeof at === 'number' ? at : undefined
}

/** The completed mark of a finish, with its finish time; true once the mark is durable. */
export function markFinished({ entry, by, summary, role }: SendingCompletion): Promise<boolean> {
  return markCompleted(entry.documentId, by, summary, role, finishTimeOf(entry))
}

export function isSending(value: unknown): value is SendingCompletion {
  if (value === null || typeof value !== 'object') return false
  const { entry, by, summary } = value as Record<string, unknown>
  return (
    entry !== null &&
    typeof entry === 'object' &&
    typeof (entry as Record<string, unknown>).documentId === 'string' &&
    Array.isArray((entry as Record<string, unknown>).items) &&
    typeof by === 'string' &&
    summary !== null &&
    typeof summary === 'object'
  )
}

async function recordOf(documentId: string): Promise<SendingCompletion | undefined> {
  try {
    const value = await durableRead(SENDING_PREFIX + documentId)
    return isSending(value) ? value : undefined
  } catch (e) {
    console.warn('[sendQueue] не удалось прочитать отправку:', e)
    return undefined
  }
}

/** The finish time of a completion of the document in the role still on its way, or cut off on it. */
export async function sendingFinishTime(
  documentId: string,
  role?: CompletionRole,
): Promise<number | undefined> {
  const record = await recordOf(documentId)
  return record && record.entry.role === role ? finishTimeOf(record.entry) : undefined
}

/** The kept record of this very finish on its way (same role, same finish time), if any. */
export async function sendingOf(entry: NewQueueEntry): Promise<SendingCompletion | undefined> {
  const record = await recordOf(entry.documentId)
  const same =
    record && record.entry.role === entry.role && finishTimeOf(record.entry) === finishTimeOf(entry)
  return same ? record : undefined
}
