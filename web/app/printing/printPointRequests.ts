// The print-point messages to the service, each a catalogue entry of the realtime client.
import { command, sendMessage, type Reply } from '../realtime'
import { getPrinters } from './gateway'
import { isDesktopApp } from './desktop'
import type { PrinterRegistration } from './printPoints'
import type { Printer } from './records'

export function registerPrinter(registration: PrinterRegistration): Promise<Reply> {
  return command('printerRegister', { ...registration })
}

export function listRegisteredPrinters(): Promise<Reply> {
  return command('printerList', {})
}

export function forgetPrinter(printerId: string): Promise<Reply> {
  return command('printerForget', { printerId })
}

/** Sent without waiting; dropped when there is no connection object. */
export function reportPrinters(printers: Printer[]): void {
  sendMessage('reportPrinters', { printers })
}

/** Tells the service which printers this computer has; in the application shell only. */
export async function publishPrinters(): Promise<void> {
  if (!isDesktopApp()) return
  let printers: Printer[] = []
  try {
    printers = await getPrinters()
  } catch (e) {
    console.warn('[печать] не удалось прочитать список принтеров:', e)
  }
  reportPrinters(printers)
}
