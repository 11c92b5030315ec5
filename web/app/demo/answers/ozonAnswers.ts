// Demo answers of Ozon: the shops, the posting list and shipping.
import { useDocumentStore } from '../../documents/documentStore'
import type { StockDocument } from '../../documents/records'
import { useDemoStore } from '../demoStore'
import { sampleOzonPostings, secondShopPosting } from '../sampleDocuments'
import { text, type AnswerTable, type Reply, wireCopy } from './answerTable'

export const NO_INTEGRATION_TEXT = 'Подключите магазин Ozon в настройках'

/** A document as a list answer carries it; an Ozon posting's status is its Ozon status. */
export function listItem(d: StockDocument): Reply {
  const item: Reply = { ...d }
  delete item.products
  delete item.ozonStatus
  if (d.source === 'ozon') item.status = d.ozonStatus ?? d.status
  return item
}

/** The demo's Ozon shipments as the shipments screen shows them, or the refusal the switch asks for. */
export function demoShipments(): { documents: StockDocument[]; refusal: Reply | null } {
  const demo = useDemoStore()
  // Postings come from the shops the account settings list, as the service's do.
  const shops = new Set(demo.demoOzonShops.map((s) => s.clientId))
  if (shops.size === 0) {
    return {
      documents: [],
      refusal: { error: NO_INTEGRATION_TEXT, errorCode: 'no-integration', message: NO_INTEGRATION_TEXT },
    }
  }
  const postings = [...sampleOzonPostings().map((p) => ({ ...p, counterparty: 'Ozon' })), secondShopPosting()]
  const listed = postings.filter((p) => shops.has(p.clientId ?? ''))
  for (const p of listed) if (demo.shippedPostings.has(p.id)) p.ozonStatus = 'awaiting_deliver'
  return { documents: listed, refusal: null }
}

function postingList(): Reply {
  const { documents, refusal } = demoShipments()
  if (refusal) return { ...refusal, final: true }
  const items = documents.map(listItem)
  return { items, total: items.length, final: true }
}

function documentList(payload: Reply): Reply {
  if (payload.source === 'ozon') return postingList()
  // Lists are not loaded in a demo; a request that comes anyway gets what is held.
  const items = useDocumentStore()
    .documents.filter((d) => d.type === text(payload.type))
    .map(listItem)
  return { items, total: items.length, final: true }
}

export const ozonAnswers: AnswerTable = {
  getDocumentList: documentList,
  ozonCredentialsList: () => ({ shops: wireCopy(useDemoStore().demoOzonShops) }),
  ozonCredentialsSave: (payload) => {
    useDemoStore().saveDemoOzonShop({ clientId: text(payload.clientId), title: text(payload.title) })
    return { saved: true }
  },
  ozonCredentialsCheck: () => ({ valid: true }),
  ozonCredentialsDelete: (payload) => {
    useDemoStore().deleteDemoOzonShop(text(payload.clientId))
    return { deleted: true }
  },
  ozonShip: (payload) => {
    useDemoStore().shippedPostings.add(text(payload.documentId))
    return {}
  },
}
