// The activation PIN as typed: eight digits shown as "0000-0000".

export const PIN_DIGITS = 8
export const PIN_SHOWN_LENGTH = 9

function digitsOf(text: string): string {
  return text.replace(/\D/g, '')
}

/** Formats what the field holds after an input; a deletion of the dash takes the fourth digit with it. */
export function maskPinInput(typed: string, wasDeletion: boolean): string {
  let digits = digitsOf(typed).slice(0, PIN_DIGITS)
  if (wasDeletion && digits.length === 4 && !typed.includes('-')) digits = digits.slice(0, 3)
  return digits.length >= 4 ? `${digits.slice(0, 4)}-${digits.slice(4)}` : digits
}

export function pinDigits(shown: string): string {
  return digitsOf(shown)
}
