// Product labels come from Ozon for its own postings, and only a workplace
// with a printer prints them.
import { isDesktopApp } from '../printing/gateway'

export function productLabelsOffered(documentId: string): boolean {
  return documentId.startsWith('ozon:') && isDesktopApp()
}
