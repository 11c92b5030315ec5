// What the print section says of a system printer, and how it shows the
// host's words about one.
import type { Printer } from './records'

/** What lpstat says of the printer's queue, in the list's words; empty when it takes and prints jobs. */
export function printerMark(printer: Pick<Printer, 'isOnline' | 'isAccepting'>): string {
  const marks: string[] = []
  if (!printer.isOnline) marks.push('приостановлен')
  if (printer.isAccepting === false) marks.push('не принимает задания')
  return marks.join(' и ')
}

const TO_THE_SECTION = 'в настройках, в разделе «🖨 Печать этикеток»,'

/**
 * The host's words about a printer as the print section shows them: elsewhere
 * they send the worker to the section to choose another printer; inside it,
 * they point at its printer list.
 */
export function wordsInPrintSection(text: string): string {
  return text.replace(TO_THE_SECTION, 'выше, в списке «Принтер»,')
}
