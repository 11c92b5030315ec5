// Plugs demo mode into the workplace; the requests of every screen are
// answered at the realtime seam.
import { configureWorkplace } from '../workplace/hooks'
import { useDemoStore } from '../demo/demoStore'
import { isDemoMode } from '../realtime'

export function installDemo(): void {
  // A sample document listed without positions opens with copies of the sample goods, counts included.
  configureWorkplace({
    ownPositions: (document) =>
      isDemoMode() && document.source !== 'ozon'
        ? useDemoStore().demoProducts.map((p) => ({ ...p, barcodes: [...p.barcodes] }))
        : null,
  })
}
