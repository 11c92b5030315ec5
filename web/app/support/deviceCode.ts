// The short codes by which support recognises this computer.

/** Six digits from the device id: FNV-1a over its UTF-16 code units, folded into 100000..999999. */
export function deviceCode(deviceId: string): string {
  if (!deviceId) return ''
  let hash = 2166136261
  for (let i = 0; i < deviceId.length; i++) {
    hash ^= deviceId.charCodeAt(i)
    hash = Math.imul(hash, 16777619) >>> 0
  }
  return String((hash % 900000) + 100000)
}

/** The stored code when it has eight digits, else the device code followed by "00". */
export function supportCodeShown(stored: string, deviceId: string): string {
  if (/^\d{8}$/.test(stored)) return stored
  const code = deviceCode(deviceId)
  return code ? `${code}00` : ''
}

/** "1234-5600"; empty unless the code has eight digits. */
export function formatSupportCode(code: string): string {
  return /^\d{8}$/.test(code) ? `${code.slice(0, 4)}-${code.slice(4)}` : ''
}
