// Where an Ozon label prints and in which format: on the shop's own print
// point when this workplace registered it, else on the chosen printer.
import type { LabelFormat } from '../printing/records'
import type { PrintSettings } from '../settings/model'

export interface OzonPrintTarget {
  printerName: string | null
  format: LabelFormat
  /** The label named a print point this workplace did not register. */
  foreignPrinterId?: string
}

function formatOf(p: Pick<LabelFormat, keyof LabelFormat>): LabelFormat {
  const { widthMm, heightMm, rotation, fitMode, offsetXMm, offsetYMm } = p
  return { widthMm, heightMm, rotation, fitMode, offsetXMm, offsetYMm }
}

export function ozonPrintTarget(shopPrinterId: string | undefined, print: PrintSettings): OzonPrintTarget {
  const current = { printerName: print.printerName, format: formatOf(print) }
  if (!shopPrinterId) return current
  const registered = print.registered
  if (!registered || registered.printerId !== shopPrinterId || !registered.name) {
    return { ...current, foreignPrinterId: shopPrinterId }
  }
  const profile = Object.hasOwn(print.profiles, registered.name) ? print.profiles[registered.name] : undefined
  const ownFormat = registered.name !== print.printerName && profile !== undefined
  return { printerName: registered.name, format: ownFormat ? formatOf(profile) : current.format }
}
