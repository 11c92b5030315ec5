// A refused completion's scan progress comes back.
import { unmarkCompleted } from '../documents/completedDocs'
import { onQueuedRefusal } from '../queue/flush'
import type { SendQueueEntry } from '../queue/sendQueue'
import { saveScanState, type ScanProgress } from '../workplace/scanState'

function progressOf(entry: SendQueueEntry): ScanProgress {
  const checked: Record<string, number> = {}
  const marks: Record<string, string[]> = {}
  for (const item of entry.items) {
    checked[item.positionId] = item.quantity
    if (item.marks.length > 0) marks[item.positionId] = [...item.marks]
  }
  return { checked, marks }
}

export function installQueue(): void {
  // One the service refused for good is work again: the document leaves the
  // collected ones and its counts and marks come back from the entry.
  onQueuedRefusal((entry) => {
    void unmarkCompleted(entry.documentId)
    saveScanState(entry.documentId, progressOf(entry))
  })
}
