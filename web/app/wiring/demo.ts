// Plugs demo mode into the activation screen, the menu and the workplace;
// the requests of every screen are answered at the realtime seam.
import { configureFrameServices } from '../frame/services'
import { configureWorkplace } from '../workplace/hooks'
import { useDemoStore } from '../demo/demoStore'
import { endDemo, startDemo } from '../demo/demoSession'
import { isDemoMode } from '../realtime'

export function installDemo(): void {
  configureFrameServices({ startDemoMode: startDemo, endDemoMode: endDemo })
  // A sample document listed without positions opens with copies of the sample goods, counts included.
  configureWorkplace({
    ownPositions: (document) =>
      isDemoMode() && document.source !== 'ozon'
        ? useDemoStore().demoProducts.map((p) => ({ ...p, barcodes: [...p.barcodes] }))
        : null,
  })
}
