// Sending the queue: in order, one entry at a time, over the connection of
// the account that queued it. It runs when the connection comes up, when the
// worker asks, as soon as an entry is queued on a live connection, and again
// a while after a failure that left the connection up.
import { currentAccountKey } from '../accounts/currentAccount'
import { findAccountByJwt } from '../accounts/savedAccounts'
import { ServerRejectedError, getServiceSocket, socketLogin, useSocketStore } from '../realtime'
import { isKnownRefusal } from '../documents/completion'
import { deliver } from './delivery'
import { queuedFinish } from './finishRecord'
import { messageOf } from '../words/messageOf'
import { isQueued, markFailed, readQueue } from './sendQueue'

export const FLUSH_RETRY_MS = 30_000

export interface FlushOutcome {
  sent: number
  failed: number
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

/** Whether the queue may go out now: connected as the account whose entries it holds. */
const usable = () => useSocketStore().isConnected && connectionAccount() === currentAccountKey()

let flushing: Promise<FlushOutcome> | null = null
let again = false
let retryTimer: ReturnType<typeof setTimeout> | undefined

async function flushOnce(): Promise<FlushOutcome> {
  const outcome = { sent: 0, failed: 0 }
  for (const entry of readQueue()) {
    if (!usable()) break
    // Gone meanwhile: delivered by the worker's retry, or removed.
    if (entry.refused || !isQueued(entry.id)) continue
    try {
      await deliver(queuedFinish(entry))
    } catch (e) {
      outcome.failed += 1
      // Settled on the way: the entry stays, refused, and the next one goes.
      if (isKnownRefusal(e)) {
        console.log(`[sendQueue] документ №${entry.documentNumber} отклонён: ${e.info.code}`)
        continue
      }
      await markFailed(entry.id, messageOf(e))
      console.warn(`[sendQueue] не ушёл документ №${entry.documentNumber}:`, e)
      // A page the service turned down goes again only at the retry time or
      // when the worker asks, not at once for another caller's sake.
      if (e instanceof ServerRejectedError) again = false
      flushLater()
      break
    }
    outcome.sent += 1
    console.log(`[sendQueue] отправлен документ №${entry.documentNumber}`)
  }
  return outcome
}

/**
 * Sends the queue in order, one entry at a time. A second call while one runs
 * sends nothing itself, but the queue is gone through once more after it: a
 * connection that came up meanwhile may carry what the running one could not.
 */
export function flushSendQueue(): Promise<FlushOutcome> {
  if (flushing) {
    again = true
    return Promise.resolve({ sent: 0, failed: 0 })
  }
  flushing = flushOnce().finally(() => {
    flushing = null
    if (again) {
      again = false
      flushSoon()
    }
  })
  return flushing
}

/** Sends what waits at the retry time. */
export function flushLater(): void {
  clearTimeout(retryTimer)
  retryTimer = setTimeout(flushSoon, FLUSH_RETRY_MS)
}

/** Sends what waits when the connection is usable; after a running flush when one runs. */
export function flushSoon(): void {
  if (flushing) {
    again = true
    return
  }
  if (!usable() || readQueue().every((e) => e.refused)) return
  void flushSendQueue().catch((e: unknown) => console.warn('[sendQueue] очередь не отправлена:', e))
}
