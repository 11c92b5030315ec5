// Plugs demo mode into the activation screen, the menu, the rules screens,
// the Ozon screens and the workplace.
import { plugDemoRules } from '../admin/demoRules'
import { configureFrameServices } from '../frame/services'
import { configureOzonDemo } from '../ozon/demoHooks'
import { configureWorkplace } from '../workplace/hooks'
import { wireCopy } from './answers/answerTable'
import { demoShipments } from './answers/ozonAnswers'
import { useDemoStore } from './demoStore'
import { endDemo, startDemo } from './demoSession'

export function installDemo(): void {
  const isDemo = () => useDemoStore().isDemo
  configureFrameServices({ isDemoMode: isDemo, startDemoMode: startDemo, endDemoMode: endDemo })
  plugDemoRules({
    appSettings: () => {
      const demo = useDemoStore()
      return { settings: demo.demoAppSettings, msConnected: demo.demoMsConnected }
    },
    replaceAppSettings: (settings) => {
      useDemoStore().demoAppSettings = settings
    },
    reference: () => useDemoStore().demoReference(),
  })
  configureOzonDemo({
    shops: () => wireCopy(useDemoStore().demoOzonShops),
    saveShop: (shop) => useDemoStore().saveDemoOzonShop(shop),
    deleteShop: (clientId) => useDemoStore().deleteDemoOzonShop(clientId),
    shipments: demoShipments,
    recordShipped: (documentId) => void useDemoStore().shippedPostings.add(documentId),
  })
  // A sample document listed without positions opens with copies of the sample goods, counts included.
  configureWorkplace({
    ownPositions: (document) =>
      isDemo() && document.source !== 'ozon'
        ? useDemoStore().demoProducts.map((p) => ({ ...p, barcodes: [...p.barcodes] }))
        : null,
  })
}
