// Plugs the completed-documents memory and the send queue into the frame:
// their writes are copied where a crash cannot take them, and the frame
// flushes the queue on every connect, over the queuing account's connection
// only; a refused completion's scan progress comes back.
import { currentAccountKey } from '../accounts/currentAccount'
import { findAccountByJwt } from '../accounts/savedAccounts'
import { configureFrameServices } from '../frame/services'
import { getServiceSocket, socketLogin, useSocketStore } from '../realtime'
import { COMPLETED_KEY, mirrorCompletedTo, unmarkCompleted } from '../documents/completedDocs'
import { durableWrite } from '../storage/durableStore'
import { configureFlush, flushSendQueue, onQueuedRefusal } from '../queue/flush'
import { queueCount, type SendQueueEntry } from '../queue/sendQueue'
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

/**
 * The account whose entries the connection may carry: a saved account's by
 * its token, the device's own ("shared") by the device token of the
 * credentials file; none over an anonymous connection.
 */
function connectionAccount(): string | null {
  const login = socketLogin()
  if (login === 'anon') return null
  const account = findAccountByJwt(getServiceSocket().token)
  if (account) return account.id
  return login === 'device' ? 'shared' : null
}

export function installQueue(): void {
  mirrorCompletedTo(async (entries) => {
    await durableWrite(COMPLETED_KEY, entries)
  })
  configureFrameServices({ sendQueueSize: queueCount, flushSendQueue })
  configureFlush({
    usable: () => useSocketStore().isConnected && connectionAccount() === currentAccountKey(),
  })
  // One the service refused for good is work again: the document leaves the
  // collected ones and its counts and marks come back from the entry.
  onQueuedRefusal((entry) => {
    void unmarkCompleted(entry.documentId)
    saveScanState(entry.documentId, progressOf(entry))
  })
}
