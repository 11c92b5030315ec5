// Texts from the service are cut to a length fit for their field when an
// answer is read, before anything keeps or draws them: a name of a megabyte
// of combining marks costs the layout minutes and a copy's room for a week,
// and no field needs more than a few lines whole.

/** The longest text each kind of field keeps, in UTF-16 units; longer ones end in "…". */
export const TEXT_LIMITS = {
  /** An id, a number, a code, an article, a cell, a barcode, a date. */
  short: 128,
  /** A goods or document name, a counterparty, a warehouse, a person. */
  name: 255,
  /** A comment, a refusal's or a notice's words. */
  message: 1000,
} as const

export type TextKind = keyof typeof TEXT_LIMITS

/** At most `limit` units: a longer text keeps its start and ends in "…", never in half a character. */
export function cutText(text: string, limit: number): string {
  if (text.length <= limit) return text
  let end = limit - 1
  const last = text.charCodeAt(end - 1)
  if (last >= 0xd800 && last <= 0xdbff) end -= 1
  return `${text.slice(0, end)}…`
}

/** A field read as text of its kind: a text or a finite number; anything else is empty. */
export function boundedText(value: unknown, kind: TextKind): string {
  if (typeof value === 'string') return cutText(value, TEXT_LIMITS[kind])
  return typeof value === 'number' && Number.isFinite(value) ? String(value) : ''
}

/** A field only a text fills, cut to its kind's length: anything else, a number too, is empty. */
export function boundedString(value: unknown, kind: TextKind): string {
  return typeof value === 'string' ? cutText(value, TEXT_LIMITS[kind]) : ''
}

/** The texts of a list, each cut to its kind's length, the first `most` of them; anything that is not a list is empty. */
export function boundedStrings(value: unknown, kind: TextKind, most: number): string[] {
  if (!Array.isArray(value)) return []
  const texts: string[] = []
  for (const member of value) {
    if (texts.length === most) break
    if (typeof member === 'string') texts.push(cutText(member, TEXT_LIMITS[kind]))
  }
  return texts
}
