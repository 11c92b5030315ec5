// Marking codes scanned in the workplace, checked with the marking system
// through the service while the worker goes on scanning: codes leave in
// batches, answers are matched by code, and a code left without an answer
// counts as not checked so that it never holds the work up.
import { getServiceSocket, onPush, sendMessage } from '../realtime'
import { normalizeMarkCheck, MARK_STATUSES, type MarkCheckResult } from './markStatus'

export const BATCH_DELAY_MS = 500
export const BATCH_SIZE = 100
export const ANSWER_DEADLINE_MS = 15_000

export type MarkCheckListener = (results: MarkCheckResult[]) => void

/** How batches leave and answers come back. */
export interface MarkCheckTransport {
  /** Sends one batch; without a connection it is dropped. */
  send(codes: string[]): void
  /** Makes sure answer payloads reach `receive`; called before every queued code. */
  listen(receive: (payload: Record<string, unknown>) => void): void
}

export interface MarkCheckQueue {
  setEnabled(on: boolean): void
  /** True when the code was queued. */
  queue(code: string): boolean
  onResults(listener: MarkCheckListener): () => void
  /** Sends the waiting codes now. */
  flush(): void
  /** Forgets the waiting codes and every timer. */
  drop(): void
}

export function createMarkCheckQueue(transport: MarkCheckTransport): MarkCheckQueue {
  let enabled = false
  let waiting: string[] = []
  let batchTimer: ReturnType<typeof setTimeout> | undefined
  const deadlines = new Map<string, ReturnType<typeof setTimeout>>()
  const listeners = new Set<MarkCheckListener>()

  function tell(results: MarkCheckResult[]): void {
    for (const listener of [...listeners]) listener(results)
  }

  function forgetDeadline(code: string): void {
    clearTimeout(deadlines.get(code))
    deadlines.delete(code)
  }

  function expire(code: string): void {
    deadlines.delete(code)
    tell([{ code, status: 'NOT_CHECKED', ok: true, message: MARK_STATUSES.NOT_CHECKED.message }])
  }

  function sendBatch(): void {
    clearTimeout(batchTimer)
    batchTimer = undefined
    if (waiting.length === 0) return
    const codes = waiting
    waiting = []
    for (const code of codes) {
      forgetDeadline(code)
      deadlines.set(
        code,
        setTimeout(() => expire(code), ANSWER_DEADLINE_MS),
      )
    }
    transport.send(codes)
  }

  function receive(payload: Record<string, unknown>): void {
    const list = Array.isArray(payload.results) ? payload.results : []
    const results = list.map(normalizeMarkCheck)
    for (const result of results) forgetDeadline(result.code)
    tell(results)
  }

  function drop(): void {
    waiting = []
    clearTimeout(batchTimer)
    batchTimer = undefined
    for (const timer of deadlines.values()) clearTimeout(timer)
    deadlines.clear()
  }

  return {
    setEnabled(on) {
      enabled = on
      if (!on) drop()
    },
    queue(code) {
      if (!enabled || !code) return false
      transport.listen(receive)
      waiting.push(code)
      if (waiting.length >= BATCH_SIZE) sendBatch()
      else batchTimer ??= setTimeout(sendBatch, BATCH_DELAY_MS)
      return true
    },
    onResults(listener) {
      listeners.add(listener)
      return () => listeners.delete(listener)
    },
    flush: sendBatch,
    drop,
  }
}

/**
 * The service's road. The answer subscription follows the connection object:
 * a new object (after a sign-in or a token change) gets it again, so answers
 * keep arriving for the rest of the page's life.
 */
function serviceTransport(): MarkCheckTransport {
  let boundTo: object | null = null
  let stop: (() => void) | null = null
  return {
    send: (codes) => sendMessage('checkMarks', { codes }),
    listen(receive) {
      const socket = getServiceSocket()
      if (socket === boundTo) return
      stop?.()
      stop = onPush('checkMarks.result', receive)
      boundTo = socket
    },
  }
}

const pageQueue = createMarkCheckQueue(serviceTransport())

export const setMarkCheckOnScan = (on: boolean): void => pageQueue.setEnabled(on)
export const queueMarkCheck = (code: string): boolean => pageQueue.queue(code)
export const onMarkCheckResults = (listener: MarkCheckListener): (() => void) => pageQueue.onResults(listener)
export const flushMarkChecks = (): void => pageQueue.flush()
export const dropPendingMarkChecks = (): void => pageQueue.drop()
