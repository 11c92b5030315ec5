// What the other domains add to a workplace session: the demo's sample
// goods, the assortment copy for codes the document does not have, the
// marking-code checks and the Ozon posting of the document.
import { ensureAssortmentLoaded, findLocalAssortment } from '../assortment/assortmentStore'
import { useDemoStore } from '../demo/demoStore'
import { dropPendingMarkChecks, queueMarkCheck } from '../marking/markCheckQueue'
import { useOzonStore } from '../ozon/ozonStore'
import { isDemoMode } from '../realtime'
import type { SessionParts } from '../workplace/workSession'

export const workSessionParts: SessionParts = {
  // A sample document listed without positions opens with copies of the sample goods, counts included.
  ownPositions: (document) => {
    return isDemoMode() && document.source !== 'ozon'
      ? useDemoStore().demoProducts.map((p) => ({ ...p, barcodes: [...p.barcodes] }))
      : null
  },
  findLocalAssortment: async (code) => findLocalAssortment(code),
  ensureAssortmentLoaded: () => void ensureAssortmentLoaded(),
  queueMarkCheck: (code) => void queueMarkCheck(code),
  dropPendingMarkChecks,
  documentShown: (document) => {
    const ozon = useOzonStore()
    ozon.adoptDocuments([document])
    if (!isDemoMode()) void ozon.prefetchLabel(document)
  },
}
