// Versions as the download folder's version files give them.

export const APP_VERSION = '0.18.0'

/**
 * The leading digits and dots of a trimmed version text; anything else in
 * the file is dropped so that only a plain version is ever shown or put
 * into a link. Empty when the text does not start with a digit.
 */
export function cleanVersion(text: string): string {
  const match = /^\d[\d.]*/.exec(text.trim())
  return match ? match[0].replace(/\.+$/, '') : ''
}

function parts(version: string): number[] {
  return version.split('.').map((part) => {
    const n = Number.parseInt(part, 10)
    return Number.isNaN(n) ? 0 : n
  })
}

export function isNewerVersion(candidate: string, current: string = APP_VERSION): boolean {
  const a = parts(candidate)
  const b = parts(current)
  const length = Math.max(a.length, b.length)
  for (let i = 0; i < length; i++) {
    const x = a[i] ?? 0
    const y = b[i] ?? 0
    if (x !== y) return x > y
  }
  return false
}
