// The service's Ozon side: the shops' keys, the postings waiting for
// assembly, shipping them, and their labels as links to PDF files on the
// label host. Ozon itself is played by the state tests set.
import { labelPdf } from './labelPdf.js'

const LABEL_DIR = '/ozon/labels'

export function createOzon({ labelHost }) {
  let state = initial()

  function initial() {
    return {
      /** clientId -> {clientId, title, apiKey} */
      shops: new Map(),
      postings: [],
      /** Api keys "Ozon" refuses. */
      refusedKeys: [],
      /** The next ozonLabel requests answered "label-not-ready". */
      labelNotReady: 0,
      retryAfterSec: 5,
      /** The print point named with every label, when set. */
      printerId: null,
      /** Product-label answers by sku; others get a label. */
      productLabels: {},
      shipped: [],
      labelAsked: [],
    }
  }

  const labelUrl = (name) => {
    const host = labelHost()
    if (!host) return `https://labels.invalid${LABEL_DIR}/${name}.pdf`
    const path = `${LABEL_DIR}/${encodeURIComponent(name)}.pdf`
    host.setFiles({ [path]: { base64: labelPdf().toString('base64') } })
    return `${host.url}${path}`
  }

  const documentIdOf = (posting) => `ozon:${posting.clientId}:${posting.postingNumber}`
  const byDocument = (id) => state.postings.find((p) => documentIdOf(p) === id)
  const noShop = () => state.shops.size === 0
  const withPrinter = (answer) => (state.printerId ? { ...answer, printerId: state.printerId } : answer)

  function postings() {
    if (noShop()) return { configured: false, postings: [] }
    return {
      configured: true,
      postings: state.postings
        .filter((p) => p.status === 'awaiting_packaging')
        .map((p) => ({ posting_number: p.postingNumber, status: p.status, label_url: p.labelUrl ?? '' })),
    }
  }

  function ship(p) {
    if (noShop()) return { errorCode: 'no-integration', error: '' }
    const posting = byDocument(p.documentId)
    if (!posting) return { errorCode: 'posting-not-found', error: '' }
    if (posting.status !== 'awaiting_packaging')
      return { errorCode: 'wrong-status', error: `status is ${posting.status}` }
    posting.status = 'awaiting_deliver'
    state.shipped.push(p.documentId)
    return {}
  }

  function label(p) {
    state.labelAsked.push({ ...p })
    if (noShop()) return { errorCode: 'no-integration', error: '' }
    const posting = state.postings.find((x) => x.postingNumber === p.postingNumber)
    if (!posting) return { errorCode: 'posting-not-found', error: '' }
    if (state.labelNotReady > 0) {
      state.labelNotReady--
      return { errorCode: 'label-not-ready', retryAfterSec: state.retryAfterSec }
    }
    return withPrinter({ labelUrl: labelUrl(posting.postingNumber) })
  }

  function productLabel(p) {
    if (!byDocument(p.documentId)) return { errorCode: 'posting-not-found', error: '' }
    const given = Object.hasOwn(state.productLabels, p.sku) ? state.productLabels[p.sku] : null
    return given ?? withPrinter({ labelUrl: labelUrl(`product-${p.sku}`) })
  }

  // Ozon's answer about a pair of keys.
  const keysRefused = (apiKey) => state.refusedKeys.includes(apiKey)

  function save(p) {
    const clientId = String(p.clientId ?? '')
    if (!/^\d+$/.test(clientId) || !p.apiKey)
      return { saved: false, error: 'clientId and apiKey are required' }
    if (keysRefused(p.apiKey)) return { saved: false, error: 'Ozon не принял ключи: неверный Api-Key' }
    state.shops.set(clientId, { clientId, title: p.title ?? '', apiKey: p.apiKey })
    return { saved: true }
  }

  function check(p) {
    const clientId = String(p.clientId ?? '')
    const apiKey = p.apiKey ?? state.shops.get(clientId)?.apiKey
    if (!apiKey) return { valid: false, error: 'Магазин не найден' }
    return keysRefused(apiKey)
      ? { valid: false, error: 'Ozon не принял ключи: неверный Api-Key' }
      : { valid: true }
  }

  function remove(p) {
    return state.shops.delete(String(p.clientId ?? ''))
      ? { deleted: true }
      : { deleted: false, error: 'Магазин не найден' }
  }

  // The Ozon shipments list: every posting of a connected shop as a list row.
  function shipments() {
    if (noShop()) return [{ error: 'no integration', errorCode: 'no-integration', final: true }]
    const items = state.postings.map((p) => ({
      id: documentIdOf(p),
      type: 'shipment',
      number: p.postingNumber,
      postingNumber: p.postingNumber,
      date: p.date ?? '2026-10-09T08:30:00Z',
      counterparty: 'Ozon',
      warehouse: '',
      status: p.status,
      source: 'ozon',
      clientId: p.clientId,
      storeTitle: state.shops.get(p.clientId)?.title ?? '',
      totalPositions: p.totalPositions ?? 0,
      checkedPositions: 0,
    }))
    return [{ items, offset: 0, total: items.length, final: true }]
  }

  return {
    answer(c, p = {}) {
      switch (c) {
        case 'ozonPostings':
          return [postings()]
        case 'ozonShip':
          return [ship(p)]
        case 'ozonLabel':
          return [label(p)]
        case 'ozonProductLabel':
          return [productLabel(p)]
        case 'ozonCredentialsList':
          return [{ shops: [...state.shops.values()].map(({ clientId, title }) => ({ clientId, title })) }]
        case 'ozonCredentialsSave':
          return [save(p)]
        case 'ozonCredentialsCheck':
          return [check(p)]
        case 'ozonCredentialsDelete':
          return [remove(p)]
        case 'getDocumentList':
          return p.source === 'ozon' ? shipments() : null
        default:
          return null
      }
    },
    change(change) {
      if (Array.isArray(change.shops)) {
        state.shops = new Map(
          change.shops.map((s) => [String(s.clientId), { title: '', apiKey: 'key', ...s }]),
        )
      }
      if (Array.isArray(change.postings)) state.postings = change.postings.map((p) => ({ ...p }))
      for (const key of ['refusedKeys', 'labelNotReady', 'retryAfterSec', 'printerId', 'productLabels']) {
        if (change[key] !== undefined) state[key] = structuredClone(change[key])
      }
    },
    state: () => ({
      ...structuredClone({ ...state, shops: [] }),
      shops: [...state.shops.values()].map((s) => ({ ...s })),
    }),
    reset() {
      state = initial()
    },
  }
}
