// What demo mode answers in place of the service's Ozon requests. The demo
// domain fills these in; until then the demo has no Ozon data.
import type { StockDocument } from '../documents/records'
import type { Reply } from '../realtime'

export interface OzonShop {
  clientId: string
  title?: string
}

export interface OzonDemo {
  shops(): OzonShop[]
  saveShop(shop: OzonShop): void
  deleteShop(clientId: string): void
  /** The demo's Ozon shipments, or its refusal answer. */
  shipments(): { documents: StockDocument[]; refusal: Reply | null }
  recordShipped(documentId: string): void
}

const defaults: OzonDemo = {
  shops: () => [],
  saveShop: () => {},
  deleteShop: () => {},
  shipments: () => ({ documents: [], refusal: null }),
  recordShipped: () => {},
}

export const ozonDemo: OzonDemo = { ...defaults }

export function configureOzonDemo(given: Partial<OzonDemo>): void {
  Object.assign(ozonDemo, given)
}
