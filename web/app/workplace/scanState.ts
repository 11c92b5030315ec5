// The unfinished progress of a document (counts and marks), kept on the
// device so that leaving the screen, a restart or a crash loses no scan.
// localStorage holds it in the known format; a durable copy in IndexedDB is
// written after each burst of scans, since this engine writes localStorage
// to disk only in delayed batches.
import { isRecord } from '../wire/fields'
import { keeper } from '../storage/keptRecords'
import { workStorage } from '../storage/workStorage'

export const SCAN_STATE_PREFIX = 'vn_scan_state:'
export const SCAN_STATE_LIFETIME_MS = 30 * 24 * 60 * 60 * 1000

/** When the document was scanned, for the service's pace figures: kept with the counts it goes with. */
export interface ScanTimes {
  firstScanAt: number
  lastScanAt: number
  scans: number
}

export interface ScanProgress {
  checked: Record<string, number>
  marks: Record<string, string[]>
  /** Absent in progress kept before the times were. */
  times?: ScanTimes
}

export interface ScanState extends ScanProgress {
  updatedAt: number
}

const isCount = (value: unknown): value is number =>
  typeof value === 'number' && Number.isFinite(value) && value >= 0

/** The scan times in a record read from storage or a kept finish's timeline, when it has them whole. */
export function readTimes(value: unknown): ScanTimes | undefined {
  if (!isRecord(value)) return undefined
  const { firstScanAt, lastScanAt, scans } = value
  if (!isCount(firstScanAt) || !isCount(lastScanAt) || !isCount(scans)) return undefined
  return { firstScanAt, lastScanAt, scans }
}

function readState(value: unknown): ScanState | null {
  if (!isRecord(value)) return null
  const { checked, marks, updatedAt } = value
  if (!isRecord(checked) || !isRecord(marks) || typeof updatedAt !== 'number') return null
  const state: ScanState = {
    checked: checked as ScanState['checked'],
    marks: marks as ScanState['marks'],
    updatedAt,
  }
  const times = readTimes(value.times)
  if (times) state.times = times
  return state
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

// The durable copy is the JSON text already made for localStorage, so it is
// not serialised twice. A clearing is written too, as its time: localStorage
// may lose the removal to a crash and keep the old progress, which the
// durable side then outranks.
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

/**
 * A durable state newer than what localStorage holds (a crash took the
 * latter) is put back, and progress cleared after its last save (the crash
 * took the removal) goes again.
 */
function newerOfTwo(local: string | null, copy: unknown): string | null | undefined {
  const here = parse(local)
  const cleared = clearedAt(copy)
  if (cleared !== null) return here && here.updatedAt <= cleared ? null : undefined
  const saved = typeof copy === 'string' ? parse(copy) : readState(copy)
  if (!saved || (here && here.updatedAt >= saved.updatedAt)) return undefined
  return JSON.stringify(saved)
}

export const scanStateKeeper = keeper({
  tag: '[scanState]',
  what: 'состояние',
  key: SCAN_STATE_PREFIX,
  prefix: true,
  winner: newerOfTwo,
  outlived: (copy) => {
    const cleared = clearedAt(copy)
    return cleared !== null && Date.now() - cleared > SCAN_STATE_LIFETIME_MS
  },
})

/** Resolves when every durable write asked for so far has finished. */
export function scanStatesSettled(): Promise<void> {
  return scanStateKeeper.settled()
}

export function saveScanState(documentId: string, progress: ScanProgress): void {
  const key = SCAN_STATE_PREFIX + documentId
  const state: ScanState = { ...progress, updatedAt: Date.now() }
  const text = JSON.stringify(state)
  void scanStateKeeper.write(key, text, text)
}

/** Forgets the progress; resolves once the clearing is durable (or could not be made so). */
export function clearScanState(documentId: string): Promise<void> {
  const key = SCAN_STATE_PREFIX + documentId
  return scanStateKeeper.write(key, null, clearedText(Date.now())).then(() => undefined)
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
