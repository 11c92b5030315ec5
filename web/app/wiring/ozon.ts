// Plugs the Ozon store into the document list and finishing.
import { isStandalone } from '../documents/accountMode'
import { useDocumentStore } from '../documents/documentStore'
import { configureFinishing } from '../finishing/hooks'
import { configureLists } from '../lists/hooks'
import { useSettingsStore } from '../settings/settingsStore'
import { useOzonStore } from '../ozon/ozonStore'
import { shipsOnCompletion } from '../ozon/postings'

export function installOzon(): void {
  configureLists({
    firstPage: (firstPage) => {
      const ozon = useOzonStore()
      ozon.adoptDocuments(firstPage)
      // Accounts without the inventory system list Ozon's own postings; there is nothing to match.
      if (isStandalone() || !useSettingsStore().work.ozonAutoLoad || firstPage.length === 0) return
      const type = firstPage[0]!.type
      void ozon.sync(useDocumentStore().documents.filter((d) => d.type === type))
    },
  })
  configureFinishing({
    documentCompleted: async (document) => {
      const ozon = useOzonStore()
      if (shipsOnCompletion(document.id, document.ozonStatus))
        await ozon.completeAndShip(document.id, document)
      else void ozon.onDocumentCompleted(document.id, document)
    },
  })
}
