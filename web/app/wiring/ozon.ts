// Plugs the Ozon store into the document list, the workplace and finishing.
import { isStandalone } from '../documents/accountMode'
import { useDocumentStore } from '../documents/documentStore'
import { configureFinishing } from '../finishing/hooks'
import { isDemoMode } from '../realtime'
import { configureLists } from '../lists/hooks'
import { useSettingsStore } from '../settings/settingsStore'
import { configureWorkplace } from '../workplace/hooks'
import { useOzonStore } from '../ozon/ozonStore'
import { shipsOnCompletion } from '../ozon/postings'
import { productLabelsOffered } from '../ozon/productLabels'
import { workNote } from '../ozon/workNote'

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
  configureWorkplace({
    documentShown: (document) => {
      const ozon = useOzonStore()
      ozon.adoptDocuments([document])
      if (!isDemoMode()) void ozon.prefetchLabel(document)
    },
    rowLabelVisible: (session) => productLabelsOffered(session.document.id),
    rowLabel: (session, position) => {
      const { name } = position
      void useOzonStore()
        .printProductLabel(session.document.id, position.assortmentId, name, Math.max(1, position.required))
        .then((problem) => {
          workNote.value = problem
            ? { tone: 'error', text: problem }
            : { tone: 'ok', text: `Этикетка товара «${name}» отправлена на принтер` }
        })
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
