// The rules of the Ozon screens: shop rows and the shop form, the notes of
// saving and checking keys, the shops of the shipments list and its refusal.
import { msRefusalText } from '../documents/documentList'
import type { StockDocument } from '../documents/records'
import type { Reply } from '../realtime'
import { clientIdOfDocumentId, type Tone } from './postings'
import { boundedText } from '../wire/textBounds'

export interface OzonShop {
  clientId: string
  title?: string
}

export const SHIPMENTS_COOLDOWN_MS = 120_000

export function maskClientId(clientId: string): string {
  const id = clientId.trim()
  if (id.length <= 2) return '•'.repeat(id.length)
  return `••••${id.slice(-2)}`
}

export function shopTitle(shop: OzonShop): string {
  return shop.title?.trim() || 'Магазин Ozon'
}

/** The shops of an ozonCredentialsList answer. */
export function readShops(answer: Reply): OzonShop[] {
  if (!Array.isArray(answer.shops)) return []
  const shops: OzonShop[] = []
  for (const item of answer.shops as unknown[]) {
    if (item === null || typeof item !== 'object') continue
    const { clientId, title } = item as Record<string, unknown>
    if (typeof clientId !== 'string' && typeof clientId !== 'number') continue
    const shop: OzonShop = { clientId: boundedText(clientId, 'short') }
    if (typeof title === 'string') shop.title = boundedText(title, 'name')
    shops.push(shop)
  }
  return shops
}

/** The answer's error, with the service's "no inventory system" said plainly. */
export function shopsErrorText(answer: Reply): string {
  return msRefusalText(answer.errorCode, boundedText(answer.error, 'message'))
}

export interface ShopForm {
  title: string
  clientId: string
  apiKey: string
}

export function validateShopForm(form: ShopForm): { clientId: string; apiKey: string } {
  const clientId = form.clientId.trim()
  const apiKey = form.apiKey.trim()
  return {
    clientId: !clientId
      ? 'Введите Client-Id'
      : /^\d+$/.test(clientId)
        ? ''
        : 'Client-Id состоит только из цифр',
    apiKey: !apiKey ? 'Введите Api-Key' : /\s/.test(apiKey) ? 'В Api-Key не должно быть пробелов' : '',
  }
}

export function shopSaveNote(answer: Reply, standalone: boolean): Tone {
  if (answer.error) return { tone: 'error', text: shopsErrorText(answer) }
  if (!answer.saved) return { tone: 'error', text: 'Сервер не подтвердил сохранение. Попробуйте еще раз' }
  const warning = boundedText(answer.warning, 'message').trim()
  if (warning && !standalone) return { tone: 'warning', text: `Магазин сохранен. ${warning}` }
  return { tone: 'ok', text: 'Магазин сохранен, ключи проверены' }
}

export function shopCheckNote(answer: Reply): Tone {
  if (answer.valid === true) return { tone: 'ok', text: 'Ozon принял ключи' }
  const error = boundedText(answer.error, 'message') || 'Ozon не принял ключи'
  return { tone: 'error', text: error }
}

/** The shop a shipment belongs to. */
export function shipmentClientId(document: Pick<StockDocument, 'id' | 'clientId'>): string | undefined {
  return document.clientId ?? clientIdOfDocumentId(document.id)
}

/** The shops the shipments come from, for the filter; a real title replaces a placeholder. */
export function ozonStores(documents: readonly StockDocument[]): { clientId: string; title: string }[] {
  const stores = new Map<string, { title: string; placeholder: boolean }>()
  for (const document of documents) {
    const clientId = shipmentClientId(document)
    if (clientId === undefined) continue
    const title = document.storeTitle?.trim()
    const known = stores.get(clientId)
    if (known && !known.placeholder) continue
    if (!known || title) {
      stores.set(
        clientId,
        title ? { title, placeholder: false } : { title: `Магазин ${clientId}`, placeholder: true },
      )
    }
  }
  return [...stores].map(([clientId, { title }]) => ({ clientId, title }))
}

export interface ShipmentsRefusal {
  text: string
  button: string
  to: string
}

/** A failed shipments load: the refusal of a shop not connected, or the failure's text. */
export interface ShipmentsFailure {
  errorCode?: string
  message?: string
  error: string
  timeout: boolean
}

export function shipmentsRefusal(
  failure: ShipmentsFailure,
): { refusal: ShipmentsRefusal } | { failure: string } {
  if (failure.errorCode === 'no-integration') {
    return {
      refusal: {
        text: failure.message || 'Подключите магазин Ozon в настройках',
        button: 'Настройки Ozon',
        to: '/settings/account/marketplaces',
      },
    }
  }
  return { failure: failure.timeout ? 'Сервер не ответил. Попробуйте обновить позже' : failure.error }
}

/** Whole seconds left of the cooldown after a load, rounded up; 0 when none runs. */
export function refreshSecondsLeft(loadedAt: number | null, now: number): number {
  if (loadedAt === null) return 0
  const left = SHIPMENTS_COOLDOWN_MS - (now - loadedAt)
  return left > 0 ? Math.ceil(left / 1000) : 0
}
