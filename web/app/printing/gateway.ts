// The page's printing gateway: every printing screen and the service's print
// jobs reach the host's printing commands and the label download through here.
import { invoke } from '../shell/invoke'
import { raceWithDeadline } from './deadline'
import { messageOf } from '../words/messageOf'
import { requireDesktopApp } from './desktop'
import { downloadLabel, LABEL_TOO_LARGE_TEXT, MAX_LABEL_BYTES } from './labelDownload'
import type { LabelFormat, PageSizeInfo, Printer } from './records'

export { raceWithDeadline } from './deadline'
export { isDesktopApp, requireDesktopApp } from './desktop'
export { checkLabelUrl, serviceHosts } from './labelUrl'
export { downloadLabel, labelFetchErrorText } from './labelDownload'

export const PRINT_LIMIT_MS = 60_000
export const PRINT_DEADLINE_TEXT = `Принтер не ответил за ${Math.round(PRINT_LIMIT_MS / 1000)} секунд — проверьте, включен ли он, есть ли бумага и не висит ли очередь печати в Windows`

export { LABEL_TOO_LARGE_TEXT, MAX_LABEL_BYTES } from './labelDownload'

export interface PrintOptions {
  /** None: the system's default printer. */
  printerName?: string | null
  format?: LabelFormat | null
  copies?: number
}

/** Runs a host command; its refusal becomes an error carrying the host's text. */
async function host<T>(name: string, args: Record<string, unknown>): Promise<T> {
  requireDesktopApp()
  try {
    return await invoke<T>(name, args)
  } catch (e) {
    throw new Error(messageOf(e), { cause: e })
  }
}

/** Prints a label PDF; the host call is not cancelled by the deadline, only no longer waited for. */
export async function printLabelBytes(bytes: Uint8Array, options: PrintOptions = {}): Promise<void> {
  requireDesktopApp()
  if (bytes.length > MAX_LABEL_BYTES) throw new Error(LABEL_TOO_LARGE_TEXT)
  const printing = host<null>('print_bytes', {
    data: Array.from(bytes),
    printerName: options.printerName ?? null,
    format: options.format ?? null,
    copies: options.copies ?? 1,
  })
  await raceWithDeadline(printing, PRINT_LIMIT_MS, PRINT_DEADLINE_TEXT)
}

/** Downloads and prints; the link is taken as it is. */
export async function printLabelFromUrl(url: string, options: PrintOptions = {}): Promise<void> {
  await printLabelBytes(await downloadLabel(url), options)
}

export function getPrinters(): Promise<Printer[]> {
  return host('get_printers', {})
}

export function getPageSize(printerName: string): Promise<PageSizeInfo> {
  return host('get_page_size', { printerName })
}

export function setPageSize(printerName: string, widthMm: number, heightMm: number): Promise<PageSizeInfo> {
  return host('set_page_size', { printerName, widthMm, heightMm })
}

/** The test page as an object URL the page's PDF viewer shows whole. */
export async function renderTestPageUrl(format: LabelFormat | null): Promise<string> {
  const bytes = await host<ArrayBuffer>('render_test_page', { format })
  const url = URL.createObjectURL(new Blob([bytes], { type: 'application/pdf' }))
  return `${url}#toolbar=0&navpanes=0&scrollbar=0&view=Fit`
}

/** Whether the printer (none: the system's default) takes and prints jobs, in words. */
export function checkPrintEngine(printerName: string | null): Promise<string> {
  return host('check_print_engine', { printerName })
}

export async function printTestPage(given: {
  printerName?: string | null
  format?: LabelFormat | null
}): Promise<void> {
  await host('print_test_page', { printerName: given.printerName ?? null, format: given.format ?? null })
}
