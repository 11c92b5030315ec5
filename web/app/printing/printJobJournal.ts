// The outcomes of the service's print jobs of the last day, by job number, so
// that the service's retry of a job gets the first answer instead of a second label.
// What the service sends is kept only in bounded form, so that its pushes
// cannot fill the page's storage; a durable copy beside localStorage keeps a
// job printed just before a crash from printing again.
import { keeper } from '../storage/keptRecords'
import { workStorage } from '../storage/workStorage'

export const JOURNAL_KEY = 'vn_print_jobs'
export const JOURNAL_DAY_MS = 86_400_000
/** A longer job number is not a job number: such a job is refused and not kept. */
export const MAX_JOB_ID_LENGTH = 128
export const MAX_ERROR_LENGTH = 300
export const MAX_ENTRIES = 500

export interface JournalEntry {
  ok: boolean
  error: string | null
  at: number
}

export type PrintJobJournal = Record<string, JournalEntry>

const TAG = '[печать по команде]'

function isEntry(v: unknown): v is JournalEntry {
  if (v === null || typeof v !== 'object') return false
  const e = v as Record<string, unknown>
  return (
    typeof e.ok === 'boolean' &&
    (e.error === null || typeof e.error === 'string') &&
    typeof e.at === 'number' &&
    Number.isFinite(e.at)
  )
}

/** Reads the journal; a value that does not parse reads as empty, damaged entries are skipped. */
export function readJournal(storage: Storage = workStorage()): PrintJobJournal {
  return parseJournal(storage.getItem(JOURNAL_KEY))
}

function parseJournal(raw: string | null): PrintJobJournal {
  // A prototype-free record: a job number such as "__proto__" or
  // "constructor" is only ever an own key.
  const journal: PrintJobJournal = Object.create(null) as PrintJobJournal
  if (raw === null) return journal
  let parsed: unknown
  try {
    parsed = JSON.parse(raw)
  } catch (e) {
    console.warn(`${TAG} журнал заданий повреждён:`, e)
    return journal
  }
  if (parsed === null || typeof parsed !== 'object' || Array.isArray(parsed)) {
    console.warn(`${TAG} журнал заданий повреждён:`, raw.slice(0, 100))
    return journal
  }
  for (const [jobId, entry] of Object.entries(parsed)) {
    if (isEntry(entry) && keepable(jobId)) journal[jobId] = bounded(entry)
  }
  return journal
}

function keepable(jobId: string): boolean {
  return jobId !== '' && jobId.length <= MAX_JOB_ID_LENGTH
}

function bounded(entry: JournalEntry): JournalEntry {
  const error = entry.error === null ? null : entry.error.slice(0, MAX_ERROR_LENGTH)
  return { ok: entry.ok, error, at: entry.at }
}

/** Adds the durable copy's entries to the stored journal: an entry either holds counts, the later one winning. */
function withCopy(local: string | null, copy: unknown): string | undefined {
  if (copy === null || typeof copy !== 'object' || Array.isArray(copy)) return undefined
  const journal = parseJournal(local)
  let added = false
  for (const [jobId, entry] of Object.entries(copy)) {
    if (!isEntry(entry) || !keepable(jobId)) continue
    const here = journalEntry(journal, jobId)
    if (here && here.at >= entry.at) continue
    journal[jobId] = bounded(entry)
    added = true
  }
  return added ? JSON.stringify(journal) : undefined
}

export const journalKeeper = keeper({
  tag: TAG,
  what: 'журнал заданий',
  key: JOURNAL_KEY,
  winner: withCopy,
})

/** The journal, once what a crash took from it is back. */
export async function loadJournal(): Promise<PrintJobJournal> {
  await journalKeeper.restored()
  return readJournal()
}

export function journalEntry(journal: PrintJobJournal, jobId: string): JournalEntry | undefined {
  return Object.prototype.hasOwnProperty.call(journal, jobId) ? journal[jobId] : undefined
}

/** Drops the entries a day old or older, then all but the newest `limit`. */
export function pruneJournal(journal: PrintJobJournal, now: number, limit = MAX_ENTRIES): PrintJobJournal {
  const kept: PrintJobJournal = Object.create(null) as PrintJobJournal
  const fresh = Object.entries(journal).filter(([, entry]) => now - entry.at < JOURNAL_DAY_MS)
  fresh.sort(([, a], [, b]) => b.at - a.at)
  for (const [jobId, entry] of fresh.slice(0, limit)) kept[jobId] = entry
  return kept
}

/**
 * Makes room in a full store: keeps the newer half of the journal (a stored
 * journal from before the bounds loses its oversized entries as well).
 */
export function makeJournalRoom(storage: Storage = workStorage(), now = Date.now()): boolean {
  const raw = storage.getItem(JOURNAL_KEY)
  if (raw === null) return false
  const journal = readJournal(storage)
  const half = Math.floor(Object.keys(journal).length / 2)
  const text = JSON.stringify(pruneJournal(journal, now, half))
  if (text.length >= raw.length) return false
  storage.setItem(JOURNAL_KEY, text)
  return true
}

/** Rewrites a stored journal that holds more than the bounds allow. */
export function compactJournal(storage: Storage = workStorage(), now = Date.now()): void {
  try {
    const raw = storage.getItem(JOURNAL_KEY)
    if (raw === null) return
    const text = JSON.stringify(pruneJournal(readJournal(storage), now))
    if (text.length < raw.length) storage.setItem(JOURNAL_KEY, text)
  } catch (e) {
    console.warn(`${TAG} не удалось сохранить журнал заданий:`, e)
  }
}

/**
 * Records a job's outcome, on disk once this resolves; a job number too long
 * to be one is not kept. A storage failure is logged and the job goes on.
 */
export async function writeJournal(
  jobId: string,
  outcome: { ok: boolean; error: string | null },
  now = Date.now(),
): Promise<void> {
  if (!keepable(jobId)) return
  try {
    const journal = await loadJournal()
    journal[jobId] = bounded({ ok: outcome.ok, error: outcome.error, at: now })
    const kept = pruneJournal(journal, now)
    await journalKeeper.write(JOURNAL_KEY, JSON.stringify(kept), { ...kept })
  } catch (e) {
    console.warn(`${TAG} не удалось сохранить журнал заданий:`, e)
  }
}
