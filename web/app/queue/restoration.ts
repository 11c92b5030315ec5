// Putting back, at start, what a crash took from localStorage of the send
// queue and the completed marks, and queueing a completion cut off on its
// way. Until that is done no screen may offer a finished document as work,
// nor may a finish get a finish time of its own while an earlier finish of
// the same document is still held here: the service would carry it out twice.
import { COMPLETED_KEY, completedMap, type CompletionRole } from '../documents/completedDocs'
import { durableRead } from '../storage/durableStore'
import { FIRST_SCREEN_WAIT_MS } from '../storage/keptRecords'
import { QUEUE_KEY, readQueue } from './sendQueue'
import { recoverSending, sendingFinishTime } from './sendingRecord'

// A storage that never answers must not keep the worker from work for good.
const GIVE_UP_MS = 20_000

let restoring: Promise<void> = Promise.resolve()
// The restore itself, however long it takes: a finish must not take a time
// of its own while a cut-off finish may still come back.
let restored: Promise<void> = Promise.resolve()

/**
 * The durable copy is written after localStorage and only completed writes
 * count, so where it holds a value that value is the last one the worker
 * was told about; localStorage may have lost it to a crash.
 */
async function restore(key: string): Promise<void> {
  const saved = await durableRead(key)
  if (saved === undefined) return
  try {
    globalThis.localStorage.setItem(key, JSON.stringify(saved))
  } catch (e) {
    console.warn('[sendQueue] не удалось восстановить', key, e)
  }
}

/**
 * Starts the restore and waits for it at most a short while, so that the
 * first screen comes; the screens of documents wait for the rest.
 */
export async function restoreQueue(): Promise<void> {
  restored = Promise.all([restore(QUEUE_KEY), restore(COMPLETED_KEY)])
    .then(recoverSending)
    .catch((e: unknown) => console.warn('[sendQueue] копия очереди не прочитана:', e))
  let giveUp: ReturnType<typeof setTimeout> | undefined
  restoring = Promise.race([
    restored.finally(() => clearTimeout(giveUp)),
    new Promise<void>((resolve) => {
      giveUp = setTimeout(() => {
        console.warn('[sendQueue] копия очереди не отвечает — работаем без нее')
        resolve()
      }, GIVE_UP_MS)
    }),
  ])
  await Promise.race([restoring, new Promise((resolve) => setTimeout(resolve, FIRST_SCREEN_WAIT_MS))])
}

/** Resolves once the queue and the completed marks are back in place. */
export function finishesRestored(): Promise<void> {
  return restoring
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
  await restored
  const cut = await sendingFinishTime(documentId, role)
  if (cut !== undefined) return cut
  const queued = readQueue().find((e) => e.documentId === documentId && e.role === role)?.timeline
    ?.completedAt
  if (typeof queued === 'number') return queued
  const marked = completedMap().get(documentId)
  return marked?.role === role ? marked?.finishedAt : undefined
}
