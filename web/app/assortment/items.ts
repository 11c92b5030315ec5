// A goods item of the account's assortment as the device keeps it, and the
// keys a scan may find it under.
import { withoutLeadingZeros } from '../scanning/markCode'
import { TEXT_LIMITS, cutText } from '../wire/textBounds'

export interface AssortmentItem {
  assortmentId: string
  name: string
  code: string
  article: string
  barcodes: string[]
  markable: boolean
  updatedAt: string
  /** Start time of the download run that last wrote the item. */
  syncedAt: number
}

/** The most barcodes one item keeps; a goods item has a few. */
export const MAX_ITEM_BARCODES = 64

function text(value: unknown, limit: number): string {
  return typeof value === 'string' ? cutText(value, limit) : ''
}

/**
 * One item of an answer page, its texts cut to their fields' lengths; none
 * without an id or with an id longer than an id may be (cut, it would be
 * another item's). A barcode longer than a barcode may be is never scanned,
 * so it is left out rather than cut.
 */
export function readItem(value: unknown, syncedAt: number): AssortmentItem | null {
  if (value === null || typeof value !== 'object') return null
  const v = value as Record<string, unknown>
  const id = Object.hasOwn(v, 'assortmentId') ? v.assortmentId : undefined
  if (typeof id !== 'string' || id === '' || id.length > TEXT_LIMITS.short) return null
  const barcodes = Array.isArray(v.barcodes)
    ? v.barcodes
        .filter((b): b is string => typeof b === 'string' && b.length <= TEXT_LIMITS.short)
        .slice(0, MAX_ITEM_BARCODES)
    : []
  return {
    assortmentId: id,
    name: text(v.name, TEXT_LIMITS.name),
    code: text(v.code, TEXT_LIMITS.short),
    article: text(v.article, TEXT_LIMITS.short),
    barcodes,
    markable: v.markable === true,
    updatedAt: text(v.updatedAt, TEXT_LIMITS.short),
    syncedAt,
  }
}

/**
 * An item as the database gave it back, read as an answer's item is: a copy
 * written before its texts were cut comes back cut (`cut` true: write it again).
 */
export function readStoredItem(value: unknown): { item: AssortmentItem; cut: boolean } | null {
  const v = (value ?? {}) as Record<string, unknown>
  const item = readItem(value, typeof v.syncedAt === 'number' ? v.syncedAt : 0)
  if (!item) return null
  const cut =
    item.name !== v.name ||
    item.code !== v.code ||
    item.article !== v.article ||
    item.updatedAt !== v.updatedAt ||
    !Array.isArray(v.barcodes) ||
    item.barcodes.length !== v.barcodes.length
  return { item, cut }
}

/** Every barcode, every barcode without its leading zeros, and the code. */
export function lookupKeys(item: AssortmentItem): string[] {
  const keys: string[] = []
  for (const barcode of item.barcodes) {
    if (!barcode) continue
    keys.push(barcode)
    const bare = withoutLeadingZeros(barcode)
    if (bare !== barcode) keys.push(bare)
  }
  if (item.code) keys.push(item.code)
  return keys
}

const encoder = new TextEncoder()

/** Size of the item written as JSON, in UTF-8 bytes. */
export function itemBytes(item: AssortmentItem): number {
  return encoder.encode(JSON.stringify(item)).length
}
