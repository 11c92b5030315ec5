// Which position of the open document a scanned code belongs to.
import type { DocumentPosition } from '../documents/records'
import { parseMarkCode, withoutLeadingZeros } from './markCode'

/** Code text -> assortmentId. */
export type CodeIndex = Map<string, string>

/** Built in position order, so a later position takes a text it shares with an earlier one. */
export function buildCodeIndex(positions: readonly DocumentPosition[]): CodeIndex {
  const index: CodeIndex = new Map()
  const add = (text: string, id: string) => {
    // An empty barcode or code would let an empty scan land on a position.
    if (text !== '') index.set(text, id)
  }
  for (const position of positions) {
    const id = position.assortmentId
    for (const barcode of position.barcodes) {
      add(barcode, id)
      add(withoutLeadingZeros(barcode), id)
    }
    add(position.code, id)
  }
  return index
}

/** Articles are not matched: they are typed by people and collide across goods. */
export function matchCode(index: CodeIndex, code: string): string | null {
  const direct = index.get(code) ?? index.get(withoutLeadingZeros(code))
  if (direct !== undefined) return direct
  const parsed = parseMarkCode(code)
  if (!parsed) return null
  return index.get(parsed.gtin) ?? index.get(parsed.gtinRaw) ?? null
}
