// A finished document's Ozon side: a posting awaiting packaging is shipped
// with it, any other is matched to its posting for the label.
import type { StockDocument } from '../documents/records'
import { useOzonStore } from './ozonStore'
import { shipsOnCompletion } from './postings'

export async function documentCompleted(document: StockDocument): Promise<void> {
  const ozon = useOzonStore()
  if (shipsOnCompletion(document.id, document.ozonStatus)) await ozon.completeAndShip(document.id, document)
  else void ozon.onDocumentCompleted(document.id, document)
}
