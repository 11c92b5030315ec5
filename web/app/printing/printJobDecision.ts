// Whether a print command from the service is printed, answered from the
// journal, or refused; pure, in a fixed order.
import type { RegisteredPrinter } from '../settings/model'
import { MAX_JOB_ID_LENGTH, journalEntry, type PrintJobJournal } from './printJobJournal'

export const MAX_COPIES = 10

export interface PrintCommand {
  jobId?: unknown
  printerId?: unknown
  documentId?: unknown
  labelUrl?: unknown
  copies?: unknown
}

export type RefusalCode = 'no-job-id' | 'other-printer' | 'not-available' | 'no-printer' | 'no-url'

export type PrintJobDecision =
  | { action: 'print'; jobId: string; printerName: string; copies: number; labelUrl: string }
  | { action: 'repeat'; jobId: string; ok: boolean; error: string | null }
  | { action: 'refuse'; jobId: string; code: RefusalCode; error: string }

/** A text field of the command, trimmed; a number stands for its digits. */
export function trimmed(v: unknown): string {
  if (typeof v === 'string') return v.trim()
  return typeof v === 'number' && Number.isFinite(v) ? String(v) : ''
}

export function copiesOf(v: unknown): number {
  if (typeof v !== 'number' || !Number.isFinite(v)) return 1
  return Math.min(MAX_COPIES, Math.max(1, Math.trunc(v)))
}

export function decidePrintJob(
  command: PrintCommand,
  journal: PrintJobJournal,
  registration: RegisteredPrinter | null,
  desktop: boolean,
): PrintJobDecision {
  const jobId = trimmed(command.jobId)
  const refuse = (code: RefusalCode, error: string): PrintJobDecision => ({
    action: 'refuse',
    jobId,
    code,
    error,
  })
  if (!jobId) {
    return refuse(
      'no-job-id',
      'В команде печати нет номера задания (jobId) — без него повторную команду не отличить от новой, а печатать наклейку дважды нельзя.',
    )
  }
  // Kept from the service only in bounded form: a longer "number" could fill the journal.
  if (jobId.length > MAX_JOB_ID_LENGTH) {
    return refuse(
      'no-job-id',
      `Номер задания (jobId) длиннее ${MAX_JOB_ID_LENGTH} знаков — такой номер не запомнить, а без него повторную команду не отличить от новой. Печатать не стали.`,
    )
  }
  const earlier = journalEntry(journal, jobId)
  if (earlier) return { action: 'repeat', jobId, ok: earlier.ok, error: earlier.error }
  const printerId = trimmed(command.printerId)
  if (registration && printerId && printerId !== registration.printerId) {
    return refuse(
      'other-printer',
      `Задание адресовано принтеру ${printerId}, а на этом рабочем месте зарегистрирован ${registration.printerId} («${registration.name}»). Печатать не стали.`,
    )
  }
  if (!desktop)
    return refuse(
      'not-available',
      'На этом устройстве печать недоступна — это не десктопная версия приложения.',
    )
  if (!registration) {
    return refuse('no-printer', 'На этом устройстве принтер для печати из кабинета не зарегистрирован.')
  }
  const labelUrl = trimmed(command.labelUrl)
  if (!labelUrl) return refuse('no-url', 'В команде печати нет ссылки на этикетку.')
  return {
    action: 'print',
    jobId,
    printerName: registration.name,
    copies: copiesOf(command.copies),
    labelUrl,
  }
}
