// The records every document screen shares: a stock document, its
// positions, and how the service's answers become them.
import { isRecord, own } from '../wire/fields'
import { checkServiceLink } from '../wire/serviceLink'
import { dataPictureAllowed } from '../wire/dataPicture'
import { TEXT_LIMITS, cutText, type TextKind } from '../wire/textBounds'
import { readQuantity } from './quantities'

/** In the order of the menu. */
export const documentTypes = ['receiving', 'order', 'shipment', 'transfer', 'customer_return'] as const
export type DocumentType = (typeof documentTypes)[number]

export type DocumentStatus = 'pending' | 'in_progress' | 'completed'
export type DocumentStage = 'new' | 'collecting' | 'collected' | 'checked'
export type PositionStatus = 'pending' | 'partial' | 'done' | 'excess'

export interface Person {
  id: string
  name: string
}

export interface Shortfall {
  reason: string
  comment: string
}

export interface DocumentPosition {
  assortmentId: string
  name: string
  code: string
  article?: string
  barcodes: string[]
  required: number
  checked: number
  cell: string
  status: PositionStatus
  /** Absent when the service does not say: only an explicit false refuses marking codes. */
  markable?: boolean
  imageUrl?: string
  collectedQuantity?: number
  collectorShortfall?: Shortfall
  checkedQuantity?: number
  orderedQuantity?: number
}

export interface StockDocument {
  id: string
  type: string
  number: string
  date: string
  moment?: string
  counterparty: string
  warehouse: string
  status: string
  totalPositions: number
  checkedPositions: number
  products: DocumentPosition[]
  source?: string
  postingNumber?: string
  ozonStatus?: string
  clientId?: string
  storeTitle?: string
  stage?: DocumentStage
  collector?: Person
  checker?: Person
  startedAt?: string
  collectedAt?: string
  unconfirmed?: boolean
}

export type ServiceItem = Record<string, unknown>

export function positionStatus(checked: number, required: number): PositionStatus {
  if (checked <= 0) return 'pending'
  if (checked < required) return 'partial'
  return checked === required ? 'done' : 'excess'
}

export function isOzonDocument(document: Pick<StockDocument, 'id'>): boolean {
  return document.id.startsWith('ozon:')
}

const LIST_STATUSES = new Set(['completed', 'in_progress', 'pending'])
const STAGES = new Set(['new', 'collecting', 'collected', 'checked'])

export function isStage(value: unknown): value is DocumentStage {
  return typeof value === 'string' && STAGES.has(value)
}

/** A field as text, cut to its kind's length. */
function text(value: unknown, kind: TextKind = 'short'): string {
  if (value === undefined || value === null) return ''
  return cutText(typeof value === 'string' ? value : String(value), TEXT_LIMITS[kind])
}

/** A count of a list row; one no document can have reads as none. */
function count(value: unknown): number {
  return typeof value === 'number' && Number.isInteger(value) && value >= 0 && value <= MAX_ROWS ? value : 0
}
const MAX_ROWS = 1_000_000

export function readPerson(value: unknown): Person | undefined {
  if (!isRecord(value)) return undefined
  return { id: text(own(value, 'id')), name: text(own(value, 'name'), 'name') }
}

const OPTIONAL_TEXTS = [
  'moment',
  'source',
  'postingNumber',
  'clientId',
  'storeTitle',
  'startedAt',
  'collectedAt',
] as const

/** One document of a list answer in the form the screens hold. */
export function toListDocument(item: ServiceItem): StockDocument {
  const status = text(own(item, 'status'))
  const document: StockDocument = {
    id: text(own(item, 'id')),
    type: text(own(item, 'type')),
    number: text(own(item, 'number')),
    date: text(own(item, 'date')),
    counterparty: text(own(item, 'counterparty'), 'name'),
    warehouse: text(own(item, 'warehouse'), 'name'),
    status,
    totalPositions: count(own(item, 'totalPositions')),
    checkedPositions: count(own(item, 'checkedPositions')),
    products: [],
  }
  for (const key of OPTIONAL_TEXTS) {
    const value = own(item, key)
    if (value !== undefined && value !== null)
      document[key] = text(value, key === 'storeTitle' ? 'name' : 'short')
  }
  if (document.source === 'ozon') {
    document.ozonStatus = status
    document.status = LIST_STATUSES.has(status) ? status : 'pending'
  } else if (own(item, 'ozonStatus') !== undefined) {
    document.ozonStatus = text(own(item, 'ozonStatus'))
  }
  const stage = own(item, 'stage')
  if (isStage(stage)) document.stage = stage
  const collector = readPerson(own(item, 'collector'))
  if (collector) document.collector = collector
  const checker = readPerson(own(item, 'checker'))
  if (checker) document.checker = checker
  return document
}

export interface FoundDocument {
  doc: StockDocument
  inFilter: boolean
  stateName: string
}

/** An item of a findDocument answer: a list document with two fields of its own. */
export function toFoundDocument(item: ServiceItem): FoundDocument {
  const { inFilter, stateName, ...rest } = item
  return { doc: toListDocument(rest), inFilter: inFilter !== false, stateName: text(stateName, 'name') }
}

export interface OzonPostingRef {
  postingNumber?: string
  status: string
  labelUrl: null
  clientId?: string
}

export function ozonPostingOf(document: StockDocument): OzonPostingRef | null {
  if (document.source !== 'ozon') return null
  const postingNumber = (document.postingNumber || document.number || '').trim()
  const posting: OzonPostingRef = { status: document.ozonStatus ?? '', labelUrl: null }
  if (postingNumber) posting.postingNumber = postingNumber
  if (document.clientId !== undefined) posting.clientId = String(document.clientId)
  return posting
}

const PICTURE_KEYS = ['imageUrl', 'image_url', 'image', 'photoUrl', 'photo_url'] as const

/** The item's picture as a data: image or an address the rule for the service's links lets through; none otherwise. */
export function pictureUrl(item: ServiceItem, webOrigin: string): string | undefined {
  let link = ''
  for (const key of PICTURE_KEYS) {
    const value = own(item, key)
    if (typeof value === 'string' && value.trim() !== '') {
      link = value.trim()
      break
    }
  }
  if (!link) return undefined
  if (link.toLowerCase().startsWith('data:image/')) return dataPictureAllowed(link) ? link : undefined
  return checkServiceLink(link, webOrigin).url?.href
}

function readShortfall(value: unknown): Shortfall | undefined {
  if (!isRecord(value)) return undefined
  return { reason: text(own(value, 'reason'), 'name'), comment: text(own(value, 'comment'), 'message') }
}

/** A goods item carries a few barcodes; more than this are not kept. */
const MAX_BARCODES = 100

/**
 * One item of a contents answer as a position of the open document. A
 * quantity no warehouse can hold refuses the item (`WrongQuantityError`).
 */
export function readPosition(item: ServiceItem, webOrigin: string): DocumentPosition {
  const barcodes = own(item, 'barcodes')
  const name = text(own(item, 'name'), 'name')
  const position: DocumentPosition = {
    assortmentId: text(own(item, 'id')),
    name,
    code: text(own(item, 'code')),
    barcodes: Array.isArray(barcodes) ? barcodes.slice(0, MAX_BARCODES).map((code) => text(code)) : [],
    required: readQuantity(own(item, 'quantity'), name),
    checked: 0,
    cell: text(own(item, 'cell')),
    status: 'pending',
  }
  const markable = own(item, 'markable')
  if (typeof markable === 'boolean') position.markable = markable
  const article = own(item, 'article')
  if (typeof article === 'string' && article.trim() !== '') position.article = text(article.trim())
  const image = pictureUrl(item, webOrigin)
  if (image) position.imageUrl = image
  const collected = own(item, 'collectedQuantity')
  if (typeof collected === 'number') position.collectedQuantity = readQuantity(collected, name)
  const checkedQuantity = own(item, 'checkedQuantity')
  if (typeof checkedQuantity === 'number') position.checkedQuantity = readQuantity(checkedQuantity, name)
  const shortfall = readShortfall(own(item, 'collectorShortfall'))
  if (shortfall) position.collectorShortfall = shortfall
  return position
}
