// Plugs the completed-documents memory and the send queue into the frame:
// their durable copies are restored before the first screen, and the frame
// flushes the queue on every connect, over the queuing account's connection
// only; a refused completion's scan progress comes back.
import { currentAccountKey } from '../accounts/currentAccount'
import { findAccountByJwt } from '../accounts/savedAccounts'
import { configureFrameServices } from '../frame/services'
import { getServiceSocket, socketLogin, useSocketStore } from '../realtime'
import { COMPLETED_KEY, mirrorCompletedTo, unmarkCompleted } from '../documents/completedDocs'
import { durableRead, durableWrite } from '../storage/durableStore'
import { configureFlush, flushSendQueue, onQueuedRefusal } from './flush'
import { QUEUE_KEY, queueCount, type SendQueueEntry } from './sendQueue'
import { recoverSending } from './sendingRecord'
import { saveScanState, type ScanProgress } from '../workplace/scanState'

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

/** Puts back what a crash took from localStorage; at most a short while, so that start-up goes on. */
export async function restoreQueue(): Promise<void> {
  const restored = Promise.all([restore(QUEUE_KEY), restore(COMPLETED_KEY)])
    .then(recoverSending)
    .catch((e: unknown) => console.warn('[sendQueue] копия очереди не прочитана:', e))
  await Promise.race([restored, new Promise((resolve) => setTimeout(resolve, RESTORE_LIMIT_MS))])
}
