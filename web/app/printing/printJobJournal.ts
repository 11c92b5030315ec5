// The outcomes of the service's print jobs of the last day, by job number, so
// that the service's retry of a job gets the first answer instead of a second label.

export const JOURNAL_KEY = 'vn_print_jobs'
export const JOURNAL_DAY_MS = 86_400_000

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
export function readJournal(storage: Storage = localStorage): PrintJobJournal {
  // A prototype-free record: a job number such as "__proto__" or
  // "constructor" is only ever an own key.
  const journal: PrintJobJournal = Object.create(null) as PrintJobJournal
  const raw = storage.getItem(JOURNAL_KEY)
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
    if (isEntry(entry)) journal[jobId] = { ok: entry.ok, error: entry.error, at: entry.at }
  }
  return journal
}

export function journalEntry(journal: PrintJobJournal, jobId: string): JournalEntry | undefined {
  return Object.prototype.hasOwnProperty.call(journal, jobId) ? journal[jobId] : undefined
}

/** Drops the entries a day old or older. */
export function pruneJournal(journal: PrintJobJournal, now: number): PrintJobJournal {
  const kept: PrintJobJournal = Object.create(null) as PrintJobJournal
  for (const [jobId, entry] of Object.entries(journal)) {
    if (now - entry.at < JOURNAL_DAY_MS) kept[jobId] = entry
  }
  return kept
}

/** Records a job's outcome; a storage failure is logged and the job goes on. */
export function writeJournal(
  jobId: string,
  outcome: { ok: boolean; error: string | null },
  now = Date.now(),
  storage: Storage = localStorage,
): void {
  try {
    const journal = readJournal(storage)
    journal[jobId] = { ok: outcome.ok, error: outcome.error, at: now }
    storage.setItem(JOURNAL_KEY, JSON.stringify(pruneJournal(journal, now)))
  } catch (e) {
    console.warn(`${TAG} не удалось сохранить журнал заданий:`, e)
  }
}
