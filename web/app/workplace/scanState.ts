// The unfinished progress of a document (counts and marks), kept on the
// device so that leaving the screen, a restart or a crash loses no scan.
// localStorage holds it in the known format; a durable copy in IndexedDB is
// written after each burst of scans, since this engine writes localStorage
// to disk only in delayed batches.
import { isRecord } from '../wire/fields'
import { durableDelete, durableEntries, durableWrite } from '../storage/durableStore'
import { workStorage } from '../storage/workStorage'

export const SCAN_STATE_PREFIX = 'vn_scan_state:'
export const SCAN_STATE_LIFETIME_MS = 30 * 24 * 60 * 60 * 1000

export interface ScanProgress {
  checked: Record<string, number>
  marks: Record<string, string[]>
}

export interface ScanState extends ScanProgress {
  updatedAt: number
}

function readState(value: unknown): ScanState | null {
  if (!isRecord(value)) return null
  const { checked, marks, updatedAt } = value
  if (!isRecord(checked) || !isRecord(marks) || typeof updatedAt !== 'number') return null
  return { checked: checked as ScanState['checked'], marks: marks as ScanState['marks'], updatedAt }
}

function parse(text: string | null): ScanState | null {
  if (text === null) return null
  try {
    return readState(JSON.parse(text))
  } catch {
    return null
  }
}

export function loadScanState(documentId: string, now = Date.now()): ScanState | null {
  const key = SCAN_STATE_PREFIX + documentId
  let state: ScanState | null
  try {
    state = parse(workStorage().getItem(key))
  } catch {
    return null
  }
  if (state && now - state.updatedAt > SCAN_STATE_LIFETIME_MS) {
    void clearScanState(documentId)
    return null
  }
  return state
}

// Durable writes of one key never overlap; a newer state waits for the one
// in flight and then only the newest is written. The copy is the JSON text
// already made for localStorage, so it is not serialised twice. A clearing
// is written too, as its time: localStorage may lose the removal to a crash
// and keep the old progress, which the durable side then outranks.
const pending = new Map<string, string>()
const writing = new Set<string>()
const settled: (() => void)[] = []
const keyWritten = new Map<string, (() => void)[]>()

function clearedText(at: number): string {
  return JSON.stringify({ clearedAt: at })
}

function clearedAt(value: unknown): number | null {
  let record = value
  if (typeof value === 'string') {
    try {
      record = JSON.parse(value)
    } catch {
      return null
    }
  }
  return isRecord(record) && typeof record.clearedAt === 'number' ? record.clearedAt : null
}

function writeDurably(key: string): void {
  if (writing.has(key)) return
  const text = pending.get(key)
  if (text === undefined) {
    keyWritten.get(key)?.forEach((resolve) => resolve())
    keyWritten.delete(key)
    if (writing.size === 0) settled.splice(0).forEach((resolve) => resolve())
    return
  }
  pending.delete(key)
  writing.add(key)
  void durableWrite(key, text)
    .catch((e: unknown) => console.warn('[scanState] не удалось сохранить состояние:', e))
    .finally(() => {
      writing.delete(key)
      writeDurably(key)
    })
}

/** Resolves once the newest durable write of the key asked for so far has ended. */
function keySettled(key: string): Promise<void> {
  if (!writing.has(key) && !pending.has(key)) return Promise.resolve()
  return new Promise((resolve) => {
    const waiting = keyWritten.get(key) ?? []
    waiting.push(resolve)
    keyWritten.set(key, waiting)
  })
}

/** Resolves when every durable write asked for so far has finished. */
export function scanStatesSettled(): Promise<void> {
  if (writing.size === 0 && pending.size === 0) return Promise.resolve()
  return new Promise((resolve) => settled.push(resolve))
}

export function saveScanState(documentId: string, progress: ScanProgress): void {
  const key = SCAN_STATE_PREFIX + documentId
  const state: ScanState = { checked: progress.checked, marks: progress.marks, updatedAt: Date.now() }
  const text = JSON.stringify(state)
  try {
    workStorage().setItem(key, text)
  } catch (e) {
    console.warn('[scanState] не удалось сохранить состояние:', e)
  }
  pending.set(key, text)
  writeDurably(key)
}

/** Forgets the progress; resolves once the clearing is durable (or could not be made so). */
export function clearScanState(documentId: string): Promise<void> {
  const key = SCAN_STATE_PREFIX + documentId
  forget(key)
  pending.set(key, clearedText(Date.now()))
  writeDurably(key)
  return keySettled(key)
}

/** At start: drops unreadable and expired states; returns how many went. */
export function purgeStaleScanStates(now = Date.now()): number {
  let removed = 0
  const storage = workStorage()
  for (let i = storage.length - 1; i >= 0; i--) {
    const key = storage.key(i)
    if (!key?.startsWith(SCAN_STATE_PREFIX)) continue
    const state = parse(storage.getItem(key))
    if (!state || now - state.updatedAt > SCAN_STATE_LIFETIME_MS) {
      void clearScanState(key.slice(SCAN_STATE_PREFIX.length))
      removed += 1
    }
  }
  if (removed > 0) console.log(`[scanState] удалено протухших записей: ${removed}`)
  return removed
}

function forget(key: string): void {
  try {
    workStorage().removeItem(key)
  } catch {
    // Nothing to keep.
  }
}

/**
 * At start, before any screen: a durable state newer than what localStorage
 * holds (a crash took the latter) is put back, and progress cleared after
 * its last save (the crash took the removal) goes again.
 */
export async function restoreScanStates(now = Date.now()): Promise<void> {
  for (const [key, value] of await durableEntries(SCAN_STATE_PREFIX)) {
    const local = parse(workStorage().getItem(key))
    const cleared = clearedAt(value)
    if (cleared !== null) {
      if (local && local.updatedAt <= cleared) forget(key)
      if (now - cleared > SCAN_STATE_LIFETIME_MS) await durableDelete(key)
      continue
    }
    const saved = typeof value === 'string' ? parse(value) : readState(value)
    if (!saved) continue
    if (local && local.updatedAt >= saved.updatedAt) continue
    try {
      workStorage().setItem(key, JSON.stringify(saved))
    } catch (e) {
      console.warn('[scanState] не удалось восстановить состояние:', e)
    }
  }
}
