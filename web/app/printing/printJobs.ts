// The service's print jobs: a push names a label link and a job number; the
// label is downloaded, printed on the registered printer, and the service is
// told each stage and the outcome exactly once.
import { onPush, sendMessage, type Reply } from '../realtime'
import { serverBaseUrl } from '../auth/anonToken'
import { saveWorkSettings } from '../settings/persistence'
import { useSettingsStore } from '../settings/settingsStore'
import { labelFormatOf } from './printSettingsRules'
import { messageOf } from '../words/messageOf'
import { isDesktopApp } from './desktop'
import { checkLabelUrl } from './labelUrl'
import { downloadLabel, labelFetchErrorText } from './labelDownload'
import { printLabelBytes } from './gateway'
import { decidePrintJob, trimmed, type PrintCommand } from './printJobDecision'
import { loadJournal, writeJournal } from './printJobJournal'
import { refreshRegisteredFormat } from './printPointActions'
import type { LabelFormat } from './records'

const TAG = '[печать по команде]'

export type PrintStage = 'accepted' | 'downloaded' | 'spooled'

export function printStageNote(stage: PrintStage): string {
  switch (stage) {
    case 'accepted':
      return 'Команда получена рабочим местом'
    case 'downloaded':
      return 'Этикетка получена, отправляем на принтер'
    case 'spooled':
      return 'Отправлено на принтер'
  }
}

interface Outcome {
  ok: boolean
  error: string | null
}

/**
 * Jobs being worked on, by number. The journal is written only when a job
 * ends, so a second push of a running job waits here for the first run's
 * outcome instead of printing the label again.
 */
const running = new Map<string, Promise<Outcome>>()

let unsubscribe: (() => void) | null = null

/** Listens to both names of the print push; one function removes both. */
function onPrintLabel(handler: (command: Reply) => void): () => void {
  return onPush('printLabel.push', handler)
}

export function listenPrintCommands(): void {
  stopPrintCommands()
  unsubscribe = onPrintLabel((command) => void handlePrintCommand(command))
  void refreshRegisteredFormat()
}

export function stopPrintCommands(): void {
  unsubscribe?.()
  unsubscribe = null
}

const currentFormat = (): LabelFormat => labelFormatOf(useSettingsStore().print)

function outcomeLine(jobId: string, outcome: Outcome): string {
  return outcome.ok
    ? `${TAG} задание ${jobId}: напечатано`
    : `${TAG} задание ${jobId}: не напечатано — ${outcome.error ?? 'причина неизвестна'}`
}

/** Handles one command from start to end; never throws. */
export async function handlePrintCommand(command: PrintCommand): Promise<void> {
  const jobId = trimmed(command.jobId)
  const ids = { jobId, printerId: command.printerId, documentId: command.documentId }
  const result = (outcome: Outcome, errorCode: string | null) =>
    sendMessage('printLabel.result', { ...ids, ok: outcome.ok, error: outcome.error, errorCode })
  try {
    console.log(`${TAG} printLabel.push:`, JSON.stringify(command))
    // Loaded before the running check: from there to marking the job as
    // running nothing waits, so a second push of it cannot slip between.
    const journal = await loadJournal()
    const first = jobId ? running.get(jobId) : undefined
    if (first) {
      const outcome = await first
      console.log(outcomeLine(jobId, outcome))
      return result(outcome, null)
    }
    const settings = useSettingsStore()
    const decision = decidePrintJob(command, journal, settings.print.registered, isDesktopApp())
    if (decision.action === 'repeat') {
      const outcome = { ok: decision.ok, error: decision.error }
      console.log(outcomeLine(jobId, outcome))
      return result(outcome, null)
    }
    if (decision.action === 'refuse') {
      const outcome = { ok: false, error: decision.error }
      console.warn(outcomeLine(jobId, outcome))
      if (jobId) await writeJournal(jobId, outcome)
      return result(outcome, decision.code)
    }
    let done: (outcome: Outcome) => void = () => {}
    running.set(jobId, new Promise((resolve) => (done = resolve)))
    let outcome: Outcome = { ok: false, error: null }
    try {
      const [errorCode, ended] = await printJob(decision, ids)
      outcome = ended
      if (outcome.ok) console.log(outcomeLine(jobId, outcome))
      else console.warn(outcomeLine(jobId, outcome))
      // On disk before the service hears of it: its retry after a crash is answered, not printed.
      await writeJournal(jobId, outcome)
      result(outcome, errorCode)
    } finally {
      running.delete(jobId)
      done(outcome)
    }
    if (outcome.ok && !settings.print.labelsPrinted) {
      settings.print.labelsPrinted = true
      await saveWorkSettings()
    }
  } catch (e) {
    console.warn(`${TAG} задание ${jobId}: сбой обработки:`, e)
  }
}

type Ids = { jobId: string; printerId: unknown; documentId: unknown }

async function printJob(
  decision: { printerName: string; copies: number; labelUrl: string },
  ids: Ids,
): Promise<[string | null, Outcome]> {
  const progress = (stage: PrintStage) =>
    sendMessage('printLabel.progress', { ...ids, stage, note: printStageNote(stage) })
  const failed = (code: string, error: string): [string, Outcome] => [code, { ok: false, error }]

  progress('accepted')
  const checked = checkLabelUrl(decision.labelUrl, serverBaseUrl())
  if (checked.error !== undefined) return failed('no-url', checked.error)
  console.log(`${TAG} скачиваем этикетку: ${checked.url}`)
  let bytes: Uint8Array
  try {
    bytes = await downloadLabel(checked.url)
  } catch (e) {
    return failed('download-failed', labelFetchErrorText(messageOf(e)))
  }
  progress('downloaded')
  progress('spooled')
  try {
    await printLabelBytes(bytes, {
      printerName: decision.printerName,
      format: currentFormat(),
      copies: decision.copies,
    })
  } catch (e) {
    return failed('print-failed', messageOf(e))
  }
  return [null, { ok: true, error: null }]
}
