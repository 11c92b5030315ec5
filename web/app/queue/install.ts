// Plugs the completed-documents memory and the send queue into the frame:
// their durable copies are restored before the first screen, and the frame
// flushes the queue on every connect; a delivered completion's marks join the
// sent-marks journal and its saved scan progress goes, a refused one's comes back.
import { configureFrameServices } from '../frame/services'
import { COMPLETED_KEY, mirrorCompletedTo, unmarkCompleted } from './completedDocs'
import { durableRead, durableWrite } from './durableStore'
import {
  QUEUE_KEY,
  flushSendQueue,
  onQueuedDelivery,
  onQueuedRefusal,
  queueCount,
  type SendQueueEntry,
} from './sendQueue'
import { recoverSending } from './sendingRecord'
import { recordSentMarks } from '../workplace/markHistory'
import { clearScanState, saveScanState, type ScanProgress } from '../workplace/scanState'

const RESTORE_LIMIT_MS = 2000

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

function progressOf(entry: SendQueueEntry): ScanProgress {
  const checked: Record<string, number> = {}
  const marks: Record<string, string[]> = {}
  for (const item of entry.items) {
    checked[item.positionId] = item.quantity
    if (item.marks.length > 0) marks[item.positionId] = [...item.marks]
  }
  return { checked, marks }
}

export async function installQueue(): Promise<void> {
  mirrorCompletedTo(async (entries) => {
    await durableWrite(COMPLETED_KEY, entries)
  })
  configureFrameServices({ sendQueueSize: queueCount, flushSendQueue })
  // A queued completion that got through is done with on this device too.
  onQueuedDelivery((entry) => {
    recordSentMarks(entry.markIdentities)
    clearScanState(entry.documentId)
  })
  // One the service refused for good is work again: the document leaves the
  // collected ones and its counts and marks come back from the entry.
  onQueuedRefusal((entry) => {
    void unmarkCompleted(entry.documentId)
    saveScanState(entry.documentId, progressOf(entry))
  })
  const restored = Promise.all([restore(QUEUE_KEY), restore(COMPLETED_KEY)])
    .then(recoverSending)
    .catch((e: unknown) => console.warn('[sendQueue] копия очереди не прочитана:', e))
  await Promise.race([restored, new Promise((resolve) => setTimeout(resolve, RESTORE_LIMIT_MS))])
}
