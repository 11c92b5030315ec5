// A goods item of the account's assortment as the device keeps it, and the
// keys a scan may find it under.
import { withoutLeadingZeros } from '../scanning/markCode'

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

function text(value: unknown): string {
  return typeof value === 'string' ? value : ''
}

/** One item of an answer page; none without an id. */
export function readItem(value: unknown, syncedAt: number): AssortmentItem | null {
  if (value === null || typeof value !== 'object') return null
  const v = value as Record<string, unknown>
  const id = Object.hasOwn(v, 'assortmentId') ? v.assortmentId : undefined
  if (typeof id !== 'string' || id === '') return null
  const barcodes = Array.isArray(v.barcodes) ? v.barcodes.filter((b) => typeof b === 'string') : []
  return {
    assortmentId: id,
    name: text(v.name),
    code: text(v.code),
    article: text(v.article),
    barcodes,
    markable: v.markable === true,
    updatedAt: text(v.updatedAt),
    syncedAt,
  }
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
