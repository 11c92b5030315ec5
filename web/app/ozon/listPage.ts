// The first page of a document list: its postings are known to the Ozon
// store, and the shops' postings of that type are matched to the list.
import { isStandalone } from '../documents/accountMode'
import { useDocumentStore } from '../documents/documentStore'
import type { StockDocument } from '../documents/records'
import { useSettingsStore } from '../settings/settingsStore'
import { useOzonStore } from './ozonStore'

export function adoptListPage(firstPage: StockDocument[]): void {
  const ozon = useOzonStore()
  ozon.adoptDocuments(firstPage)
  // Accounts without the inventory system list Ozon's own postings; there is nothing to match.
  if (isStandalone() || !useSettingsStore().work.ozonAutoLoad || firstPage.length === 0) return
  const type = firstPage[0]!.type
  void ozon.sync(useDocumentStore().documents.filter((d) => d.type === type))
}
