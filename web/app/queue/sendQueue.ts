// Completions whose delivery failed, kept in order until they go out (see
// flush.ts). Entries the service refused for good stay visible until the
// worker removes them.
import { isRecord } from '../wire/fields'
import { currentAccountKey } from '../accounts/currentAccount'
import type { CompletedPosition } from '../documents/completion'
import { evictDocumentEntries } from '../documents/dataCache'
import { keeper } from '../storage/keptRecords'
import { workStorage } from '../storage/workStorage'

export const QUEUE_KEY = 'vn_send_queue'
export const QUEUE_LIFETIME_MS = 30 * 24 * 60 * 60 * 1000

export interface SendQueueEntry {
  id: string
  documentId: string
  documentNumber: string
  documentType: string
  items: CompletedPosition[]
  timeline: Record<string, unknown>
  /** The worker's answer to the withdrawal question; absent when not asked. */
  withdraw?: boolean
  role?: 'collector' | 'checker'
  boxes?: number
  answers?: Record<string, unknown>
  markIdentities: string[]
  queuedAt: number
  attempts: number
  lastError?: string
  refused?: boolean
  /** The account that finished it; a flush sends only the current account's entries. */
  account?: string
}

export type NewQueueEntry = Omit<SendQueueEntry, 'id' | 'queuedAt' | 'attempts' | 'account'>

const listeners = new Set<(entries: SendQueueEntry[]) => void>()

function isEntry(value: unknown): value is SendQueueEntry {
  return (
    isRecord(value) &&
    typeof value.id === 'string' &&
    typeof value.documentId === 'string' &&
    Array.isArray(value.items) &&
    typeof value.queuedAt === 'number'
  )
}

function readStored(): SendQueueEntry[] {
  try {
    const stored: unknown = JSON.parse(workStorage().getItem(QUEUE_KEY) ?? '[]')
    return Array.isArray(stored) ? stored.filter(isEntry) : []
  } catch {
    return []
  }
}

// The durable copy is written after localStorage and only completed writes
// count, so where it holds a queue that queue is the last one the worker was
// told about; localStorage may have lost it to a crash.
export const queueKeeper = keeper({
  tag: '[sendQueue]',
  what: 'очередь',
  key: QUEUE_KEY,
  winner: (_, copy) => (copy === undefined ? undefined : JSON.stringify(copy)),
  // A queue the page cannot read back would not go out.
  unsavedUnlessLocal: true,
  // A finished document outweighs any cached copy.
  makeRoom: () => evictDocumentEntries(0) > 0,
})

/**
 * Writes to both stores; true once the queue is durable. A localStorage write
 * that succeeds says nothing: this engine loses it to a crash, and keeps no
 * word when its own disk write fails.
 */
async function write(entries: SendQueueEntry[]): Promise<boolean> {
  try {
    if (!(await queueKeeper.write(QUEUE_KEY, JSON.stringify(entries), entries))) return false
  } catch (e) {
    console.warn('[sendQueue] не удалось сохранить очередь:', e)
    return false
  }
  for (const listener of listeners) listener([...entries])
  return true
}

/** Every stored entry of every account, expired ones dropped (and the shorter queue written back). */
function readAll(now = Date.now()): SendQueueEntry[] {
  const stored = readStored()
  const fresh = stored.filter((e) => now - e.queuedAt < QUEUE_LIFETIME_MS)
  if (fresh.length !== stored.length) void write(fresh)
  return fresh
}

function mine(entry: SendQueueEntry, account = currentAccountKey()): boolean {
  return entry.account === undefined || entry.account === account
}

/** The current account's entries, oldest first. */
export function readQueue(): SendQueueEntry[] {
  const account = currentAccountKey()
  return readAll().filter((e) => mine(e, account))
}

export function queueCount(): number {
  return readQueue().length
}

export function subscribeQueue(listener: (entries: SendQueueEntry[]) => void): () => void {
  const own = (entries: SendQueueEntry[]) => {
    const account = currentAccountKey()
    listener(entries.filter((e) => mine(e, account)))
  }
  listeners.add(own)
  return () => listeners.delete(own)
}

/** Queues a completion, replacing an earlier one of the same document; true once it is durable. */
export function enqueueDocument(entry: NewQueueEntry): Promise<boolean> {
  const now = Date.now()
  const entries = readAll(now).filter((e) => e.documentId !== entry.documentId)
  entries.push({
    ...entry,
    id: `${entry.documentId}-${now}`,
    queuedAt: now,
    attempts: 0,
    account: currentAccountKey(),
  })
  return write(entries)
}

function change(id: string, edit: (entry: SendQueueEntry) => SendQueueEntry | null): Promise<boolean> {
  const entries = readAll()
  const index = entries.findIndex((e) => e.id === id)
  if (index < 0) return Promise.resolve(true)
  const edited = edit(entries[index]!)
  if (edited) entries[index] = edited
  else entries.splice(index, 1)
  return write(entries)
}

export function removeFromQueue(id: string): Promise<boolean> {
  return change(id, () => null)
}

export function clearQueue(): Promise<boolean> {
  const account = currentAccountKey()
  return write(readAll().filter((e) => !mine(e, account)))
}

export function markFailed(id: string, text: string): Promise<boolean> {
  return change(id, (e) => ({ ...e, attempts: e.attempts + 1, lastError: text }))
}

const sameFinish = (a: NewQueueEntry, b: NewQueueEntry): boolean =>
  a.documentId === b.documentId && a.role === b.role && a.timeline?.completedAt === b.timeline?.completedAt

/** Marks the queued copy of a finish refused for good; false when none waits. */
export async function markRefused(finish: NewQueueEntry, text: string): Promise<boolean> {
  const entries = readAll()
  const index = entries.findIndex((e) => !e.refused && sameFinish(e, finish))
  const refused = entries[index]
  if (!refused) return false
  entries[index] = { ...refused, attempts: refused.attempts + 1, lastError: text, refused: true }
  await write(entries)
  return true
}

/**
 * A finish got through, by whatever road: its queued copy goes, and so does
 * an earlier finish of the document in the same role that was never told
 * saved (kept in localStorage only), which must not go out after it.
 */
export async function dropQueuedFinish(finish: NewQueueEntry): Promise<void> {
  const entries = readAll()
  const left = entries.filter((e) => e.documentId !== finish.documentId || e.role !== finish.role)
  if (left.length !== entries.length) await write(left)
}

/** Whether the entry is still waiting, as stored now. */
export function isQueued(id: string): boolean {
  return readAll().some((e) => e.id === id && !e.refused)
}
