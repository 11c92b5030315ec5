// Codes broadcast by a native scanner service arrive as a page event whose
// detail is the broadcast as JSON. Vendors name the code's field
// differently, so the field that worked last is remembered per action.

export const NATIVE_SCAN_EVENT = 'native-scan'
const SOURCE_KEY = 'vn_native_scanner_source'
const MIN_SEARCHED_LENGTH = 4

const KNOWN_FIELDS = [
  'barcode_string',
  'EXTRA_BARCODE_DECODING_DATA',
  'com.ubx.datawedge.data_string',
  'data_string',
  'scannerdata',
  'value',
  'SCAN_BARCODE1',
  'code',
  'result',
  'decode_data',
  'scan_data',
  'data',
  'barcode',
] as const

export type NativeBroadcast = Record<string, unknown>

interface RememberedSource {
  action: unknown
  field: string
}

function usable(value: unknown): string | null {
  if (typeof value !== 'string' && typeof value !== 'number') return null
  const text = String(value)
  return text !== '' && text !== 'null' && !text.startsWith('[B@') ? text : null
}

function rememberedSource(): RememberedSource | null {
  try {
    const saved: unknown = JSON.parse(localStorage.getItem(SOURCE_KEY) ?? 'null')
    if (saved && typeof saved === 'object' && typeof (saved as RememberedSource).field === 'string') {
      return saved as RememberedSource
    }
  } catch {
    // A damaged or unreadable entry counts as none.
  }
  return null
}

function remember(source: RememberedSource) {
  try {
    localStorage.setItem(SOURCE_KEY, JSON.stringify(source))
  } catch {
    // Only a shortcut for the next broadcast; the search still works without it.
  }
}

/** The code a broadcast carries, or null. */
export function extractNativeScan(broadcast: NativeBroadcast): string | null {
  const known = rememberedSource()
  if (known && known.action === broadcast.action) {
    const code = usable(broadcast[known.field])
    if (code) return code
  }
  for (const field of KNOWN_FIELDS) {
    const code = usable(broadcast[field])
    if (code && code.length >= MIN_SEARCHED_LENGTH) {
      const source = { action: broadcast.action, field }
      remember(source)
      console.log('[nativeScanner] запомнили рабочий источник:', source)
      return code
    }
  }
  return null
}

/** The code of a "native-scan" event's detail, with the console warnings for what is unusable. */
export function codeOfNativeEvent(detail: unknown): string | null {
  let broadcast: unknown
  try {
    broadcast = JSON.parse(String(detail))
  } catch {
    console.warn('[scanner] native-scan не распарсился как JSON')
    return null
  }
  const code =
    broadcast && typeof broadcast === 'object' ? extractNativeScan(broadcast as NativeBroadcast) : null
  if (!code) console.warn('[scanner] native-scan — не нашли поле со штрихкодом среди известных')
  return code
}
