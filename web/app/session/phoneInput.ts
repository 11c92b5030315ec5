// Phone numbers and SMS codes as the phone sign-in takes them.

function digitsOf(text: string): string {
  return text.replace(/\D/g, '')
}

/** The digits to send: a leading 8 of eleven digits becomes 7, ten digits get a 7 in front. */
export function normalisePhone(input: string): string {
  const digits = digitsOf(input)
  if (digits.length === 11 && digits.startsWith('8')) return `7${digits.slice(1)}`
  if (digits.length === 10) return `7${digits}`
  return digits
}

export function isMobilePhone(input: string): boolean {
  return /^79\d{9}$/.test(normalisePhone(input))
}

/** "+7 900 123-45-67" for eleven digits; otherwise the trimmed input. */
export function formatPhone(input: string): string {
  const d = normalisePhone(input)
  if (d.length !== 11) return input.trim()
  return `+${d[0]} ${d.slice(1, 4)} ${d.slice(4, 7)}-${d.slice(7, 9)}-${d.slice(9, 11)}`
}

export const DEFAULT_CODE_LENGTH = 8

/** The code's digits, at most the named length (8 when none was named). */
export function codeDigits(input: string, codeLength: number | null): string {
  return digitsOf(input).slice(0, codeLength ?? DEFAULT_CODE_LENGTH)
}

/** Six digits read 123-456, eight read 1234-5678; other lengths stay plain. */
export function formatCode(digits: string): string {
  if (digits.length === 6) return `${digits.slice(0, 3)}-${digits.slice(3)}`
  if (digits.length === 8) return `${digits.slice(0, 4)}-${digits.slice(4)}`
  return digits
}

export function isCodeValid(input: string, codeLength: number | null): boolean {
  if (!/^[\d\s-]*$/.test(input)) return false
  const count = digitsOf(input).length
  return codeLength ? count === codeLength : count >= 4 && count <= 8
}

/** An inventory-system token: at least 20 characters once trimmed, and no blank. */
export function isMsTokenValid(input: string): boolean {
  const trimmed = input.trim()
  return trimmed.length >= 20 && !/\s/.test(trimmed)
}
