// Marking codes: a GTIN and a serial as printed in the GS1 DataMatrix codes
// of the product-marking system, read from the text exactly as the scanner
// delivered it (group separators included when it sends them).

/** The group separator a scanner may put between the parts of a mark. */
export const GS = '\u001d'

export interface ParsedMark {
  gtinRaw: string
  gtin: string
  serial: string
}

const FULL_FORM_PREFIX = '01'
const SERIAL_KEY = '21'
const SERIAL_LIMIT = 20

const DIGITS_14 = /^\d{14}$/
const HAS_NON_DIGIT = /\D/
/**
 * The check tail a scanner without separators leaves glued to the serial;
 * only looked for in a text that holds no separator.
 */
const CHECK_TAIL = /(?:91.{4}92.{44,88}|93.{4})$/s

/** The text with its leading zeros dropped; a text of zeros only stays as it is. */
export function withoutLeadingZeros(text: string): string {
  return text.replace(/^0+/, '') || text
}

export function isMarkCode(text: string): boolean {
  if (text.startsWith(FULL_FORM_PREFIX)) {
    return DIGITS_14.test(text.slice(2, 16)) && text.startsWith(SERIAL_KEY, 16)
  }
  return text.length > 14 && DIGITS_14.test(text.slice(0, 14)) && HAS_NON_DIGIT.test(text.slice(14))
}

function cutSerial(afterKey: string): string {
  const separator = afterKey.indexOf(GS)
  if (separator >= 0) return afterKey.slice(0, separator)
  const tail = afterKey.search(CHECK_TAIL)
  if (tail >= 0 && tail <= SERIAL_LIMIT) return afterKey.slice(0, tail)
  return afterKey.slice(0, SERIAL_LIMIT)
}

function mark(gtinRaw: string, serial: string): ParsedMark {
  return { gtinRaw, gtin: gtinRaw.replace(/^0+/, '') || '0', serial }
}

/** Also reads codes that lack the marking shape, for matching them by their GTIN. */
export function parseMarkCode(text: string): ParsedMark | null {
  if (text.startsWith(FULL_FORM_PREFIX)) {
    if (text.length < 20) return null
    const gtinRaw = text.slice(2, 16)
    if (!DIGITS_14.test(gtinRaw) || !text.startsWith(SERIAL_KEY, 16)) return null
    return mark(gtinRaw, cutSerial(text.slice(18)))
  }
  if (text.length <= 14) return null
  const gtinRaw = text.slice(0, 14)
  return DIGITS_14.test(gtinRaw) ? mark(gtinRaw, text.slice(14)) : null
}

/** One physical mark gives one identity, with or without the separators. */
export function markIdentity(text: string): string | null {
  if (!isMarkCode(text)) return null
  const parsed = parseMarkCode(text)
  return parsed ? `${parsed.gtinRaw}:${parsed.serial}` : null
}
