// A finish's life on this device: on its way, queued, then delivered or
// refused. Whatever road brings its outcome (the worker's button or retry,
// the queue, both at once), the outcome is written down here once, in the
// order that keeps a kill safe: nothing the worker was told is saved lets go
// of its last durable copy before the next one holds it. Other parts hear
// each outcome once, after it is written down.
import { completedKeeper, unmarkCompleted, type CompletionRole } from '../documents/completedDocs'
import type { CompletionAnswer } from '../documents/completeDocument'
import type { CompletedPosition } from '../documents/completion'
import { isStage } from '../documents/records'
import { useDocumentStore } from '../documents/documentStore'
import { useRolesStore } from '../documents/rolesStore'
import { refusalText, type RefusalError } from '../realtime'
import { keeper } from '../storage/keptRecords'
import { recordSentMarks } from '../workplace/markHistory'
import { clearScanState, readTimes, saveScanState, type ScanProgress } from '../workplace/scanState'
import { dropQueuedFinish, enqueueDocument, markRefused, queueKeeper, type NewQueueEntry } from './sendQueue'
import { SENDING_PREFIX, isSending, markFinished, sendingOf, type SendingCompletion } from './sendingRecord'

export type FinishState = 'on its way' | 'queued' | 'delivered' | 'refused'

export type Settlement =
  | { kind: 'queued' }
  | { kind: 'delivered'; answer: CompletionAnswer }
  | { kind: 'refused'; error: RefusalError }

export interface FinishRecord {
  readonly entry: NewQueueEntry
  /** The completed mark it gets; a queued entry of an earlier start has it only in its record on its way. */
  completion?: SendingCompletion
  state: FinishState
  /** Whether its record on its way is on disk: unknown for a queued entry of an earlier start. */
  kept?: boolean
  /** Its scan progress is cleared, once, when it leaves the worker's hands. */
  cleared: boolean
  /** The service's answer, once delivered or refused: whoever asks again is given it. */
  outcome?: Extract<Settlement, { kind: 'delivered' | 'refused' }>
}

const next: Record<FinishState, readonly Settlement['kind'][]> = {
  'on its way': ['queued', 'delivered', 'refused'],
  queued: ['delivered', 'refused'],
  delivered: [],
  refused: [],
}

type Listener = (entry: NewQueueEntry, outcome: Settlement) => void

const listeners: Listener[] = []

/** What other parts do once a finish is queued, delivered or refused, by whatever road. */
export function onSettled(listener: Listener): void {
  listeners.push(listener)
}

// One record per finish (document, role, finish time) for this page's life,
// so that two roads to the same finish share its state.
const records = new Map<string, FinishRecord>()

const keyOf = (entry: NewQueueEntry): string =>
  JSON.stringify([entry.documentId, entry.role ?? null, entry.timeline?.completedAt ?? null])

function fresh(entry: NewQueueEntry, state: FinishState): FinishRecord {
  const record: FinishRecord = { entry, state, cleared: false }
  records.set(keyOf(entry), record)
  return record
}

/**
 * The worker's finish, each attempt written down on its way before its first
 * page goes out. One the service has answered keeps its answer: delivered
 * stays delivered, and the same attempt handed again ("Повторить") stays
 * refused; only a new attempt after a refusal is made anew. Its outcome may
 * also come while its record is being written: the queue may be sending it.
 */
export async function finishOnItsWay(completion: SendingCompletion): Promise<FinishRecord> {
  const known = records.get(keyOf(completion.entry))
  if (known?.state === 'delivered') return known
  if (known?.state === 'refused' && known.completion === completion) return known
  const record = known && known.state !== 'refused' ? known : fresh(completion.entry, 'on its way')
  record.state = 'on its way'
  record.completion = completion
  // Kept from the moment the write is asked for: a letting go asked for
  // later lands after it, whichever of them is answered first.
  record.kept = true
  // Written down first on either road: a finish queued offline may go out
  // with the connection's return before its completed mark is on disk, and
  // only this record lets the next start mark it with its finish time.
  await noteSending(completion)
  return record
}

/**
 * The worker has read that the finish was queued: its scan progress goes
 * now, unless a refusal meanwhile made the document work again.
 */
export async function acknowledgeQueued(entry: NewQueueEntry): Promise<void> {
  const record = records.get(keyOf(entry))
  if (record && record.state !== 'refused') await clearProgress(record)
}

/** A queued entry, as the queue sends it: the queue holding it again makes it queued again. */
export function queuedFinish(entry: NewQueueEntry): FinishRecord {
  const known = records.get(keyOf(entry))
  const open = known?.state === 'on its way' || known?.state === 'queued'
  return known && open ? known : fresh(entry, 'queued')
}

/**
 * A completion a crash cut off on its way is queued and marked completed, as
 * a failed send would have left it, and its record goes; one the queue or the
 * marks cannot durably take now is kept for the next start.
 */
async function handedOn(copy: unknown): Promise<boolean> {
  if (!isSending(copy)) return true
  const record = Object.assign(fresh(copy.entry, 'on its way'), { completion: copy, kept: true })
  // Queued, it lets go of its record only once the queue and the mark hold it.
  return (await settle(record, { kind: 'queued' })) && record.kept === false
}

export const sendingKeeper = keeper({
  tag: '[sendQueue]',
  what: 'отправка',
  key: SENDING_PREFIX,
  prefix: true,
  // Only the durable copy holds the record: localStorage has nothing to put back.
  winner: () => undefined,
  outlived: handedOn,
  after: [queueKeeper, completedKeeper],
})

/** Resolves once the record is durable; without durable storage the send goes on unrecorded. */
export async function noteSending(sending: SendingCompletion): Promise<void> {
  await sendingKeeper.write(SENDING_PREFIX + sending.entry.documentId, null, sending)
}

/**
 * Writes down what follows the outcome, once per finish: a second outcome of
 * a settled finish writes nothing. False only when a queued finish could not
 * be durably kept; it is still on its way then.
 */
export async function settle(record: FinishRecord, outcome: Settlement): Promise<boolean> {
  const from = record.state
  if (!next[from].includes(outcome.kind)) return true
  record.state = outcome.kind
  if (outcome.kind !== 'queued') record.outcome = outcome
  if (outcome.kind === 'queued' && !(await queue(record))) {
    record.state = from
    return false
  }
  if (outcome.kind === 'delivered') await delivered(record)
  if (outcome.kind === 'refused') await refused(record, outcome.error)
  if (from === 'on its way' && outcome.kind !== 'refused')
    showCompleted(record.entry, outcome.kind === 'delivered' ? outcome.answer : undefined)
  for (const listener of listeners) {
    try {
      listener(record.entry, outcome)
    } catch (e) {
      console.warn('[sendQueue] после завершения:', e)
    }
  }
  return true
}

async function queue(record: FinishRecord): Promise<boolean> {
  const { entry, completion } = record
  if (!(await enqueueDocument(entry))) return false
  const marked = completion ? await markFinished(completion) : false
  // Its progress stays until the worker has read that it was queued.
  // The record of the finish on its way goes only once the queue and the
  // mark hold it on disk: a kill would leave nothing else with its finish
  // time, and the worker would finish the document again with a new one.
  if (marked) await letGo(record)
  return true
}

async function delivered(record: FinishRecord): Promise<void> {
  const { entry } = record
  // Written down before anything else, so that a crash from here on cannot
  // make the worker finish again a document the service has done. A queued
  // finish whose record on its way is still kept was never marked durably.
  const mark = record.kept === false ? undefined : (record.completion ?? (await sendingOf(entry)))
  const marked = mark ? await markFinished(mark) : true
  recordSentMarks(entry.markIdentities)
  await Promise.all([clearProgress(record), dropQueuedFinish(entry)])
  // Where the mark did not reach the disk, the record of the finish on its
  // way stays: the next start sends it again with its finish time, which the
  // service answers as it did, instead of the worker finishing it anew.
  if (mark && marked) await letGo(record)
}

async function refused(record: FinishRecord, error: RefusalError): Promise<void> {
  const { entry } = record
  // Nothing was carried out: the record on its way has nothing to hand on.
  if (record.kept !== false) await letGo(record)
  // A queued copy stays visible, refused, until the worker removes it; the
  // document is work again, with its counts and marks back from that copy.
  if (!(await markRefused(entry, refusalText(error.info)))) return
  await unmarkCompleted(entry.documentId)
  saveScanState(entry.documentId, { ...progressOf(entry.items), times: readTimes(entry.timeline) })
}

/** The send ended and its outcome is written down where it belongs. */
async function letGo(record: FinishRecord): Promise<void> {
  await sendingKeeper.write(SENDING_PREFIX + record.entry.documentId, null, undefined)
  record.kept = false
}

async function clearProgress(record: FinishRecord): Promise<void> {
  if (record.cleared) return
  record.cleared = true
  await clearScanState(record.entry.documentId)
}

function showCompleted(entry: NewQueueEntry, answer?: CompletionAnswer): void {
  const open = useDocumentStore().currentDocument
  if (open?.id === entry.documentId) open.status = 'completed'
  const role: CompletionRole | undefined = entry.role
  if (role)
    useRolesStore().markStageAfterComplete(
      entry.documentId,
      role,
      isStage(answer?.stage) ? answer.stage : undefined,
    )
}

function progressOf(items: readonly CompletedPosition[]): ScanProgress {
  const checked: Record<string, number> = {}
  const marks: Record<string, string[]> = {}
  for (const item of items) {
    checked[item.positionId] = item.quantity
    if (item.marks.length > 0) marks[item.positionId] = [...item.marks]
  }
  return { checked, marks }
}
