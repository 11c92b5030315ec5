// A picture sent inside its link (data:) is bounded as the shell bounds a
// loaded one: by its bytes and by the pixels its header declares, read
// before the page decodes it. A decoded picture takes four bytes a pixel in
// the web process and keeps them after it is gone; a PNG of a few hundred
// kilobytes may declare sixteen thousand pixels a side, a gigabyte.

/** The shell's bounds for a goods photo: bytes, pixels and a side. */
export const MAX_PICTURE_BYTES = 5 * 1024 * 1024
export const MAX_PICTURE_PIXELS = 16 * 1024 * 1024
export const MAX_PICTURE_SIDE = 16384

export interface PixelSize {
  width: number
  height: number
}

const be16 = (b: Uint8Array, at: number) => (b[at]! << 8) | b[at + 1]!
const be32 = (b: Uint8Array, at: number) => be16(b, at) * 65536 + be16(b, at + 2)
const le16 = (b: Uint8Array, at: number) => b[at]! | (b[at + 1]! << 8)
const le24 = (b: Uint8Array, at: number) => le16(b, at) + b[at + 2]! * 65536
const ascii = (b: Uint8Array, at: number, text: string) =>
  b.length >= at + text.length && [...text].every((c, i) => b[at + i] === c.charCodeAt(0))

function pngSize(b: Uint8Array): PixelSize | null {
  if (b.length < 24 || !ascii(b, 12, 'IHDR')) return null
  return { width: be32(b, 16), height: be32(b, 20) }
}

// The frame header (SOFn, not DHT, JPG or DAC) carries the size; markers
// before it are skipped by their lengths.
function jpegSize(b: Uint8Array): PixelSize | null {
  let at = 2
  while (at + 9 <= b.length) {
    if (b[at] !== 0xff) return null
    const marker = b[at + 1]!
    if (marker === 0xff) {
      at += 1
      continue
    }
    if (marker >= 0xc0 && marker <= 0xcf && marker !== 0xc4 && marker !== 0xc8 && marker !== 0xcc)
      return { height: be16(b, at + 5), width: be16(b, at + 7) }
    at += 2 + be16(b, at + 2)
  }
  return null
}

function webpSize(b: Uint8Array): PixelSize | null {
  if (ascii(b, 12, 'VP8X') && b.length >= 30) return { width: le24(b, 24) + 1, height: le24(b, 27) + 1 }
  if (ascii(b, 12, 'VP8L') && b.length >= 25) {
    const bits = b[21]! | (b[22]! << 8) | (b[23]! << 16) | (b[24]! << 24)
    return { width: (bits & 0x3fff) + 1, height: ((bits >>> 14) & 0x3fff) + 1 }
  }
  if (ascii(b, 12, 'VP8 ') && b.length >= 30)
    return { width: le16(b, 26) & 0x3fff, height: le16(b, 28) & 0x3fff }
  return null
}

/**
 * The pixel size a PNG, JPEG or WebP declares; none for any other kind (a
 * GIF's frames, an AVIF's items are left to the shell's picture scheme) and
 * for a header cut short.
 */
export function declaredPixelSize(bytes: Uint8Array): PixelSize | null {
  const b = bytes
  if (b[0] === 0x89 && ascii(b, 1, 'PNG\r\n\x1a\n')) return pngSize(b)
  if (b[0] === 0xff && b[1] === 0xd8) return jpegSize(b)
  if (ascii(b, 0, 'RIFF') && ascii(b, 8, 'WEBP')) return webpSize(b)
  return null
}

function bytesOfBase64(text: string): Uint8Array | null {
  try {
    return Uint8Array.from(atob(text.replace(/\s+/g, '')), (c) => c.charCodeAt(0))
  } catch {
    return null
  }
}

/** Why a data: picture is not shown, or null when it may be. */
export function dataPictureRefusal(link: string): string | null {
  if (link.length > Math.ceil(MAX_PICTURE_BYTES / 3) * 4 + 100) return 'it is over 5 MiB'
  const comma = link.indexOf(',')
  if (comma < 0 || !/;base64$/i.test(link.slice(0, comma))) return 'it is not base64'
  const bytes = bytesOfBase64(link.slice(comma + 1))
  const size = bytes && declaredPixelSize(bytes)
  if (!size || size.width === 0 || size.height === 0) return 'its pixel size cannot be read from its header'
  if (
    size.width > MAX_PICTURE_SIDE ||
    size.height > MAX_PICTURE_SIDE ||
    size.width * size.height > MAX_PICTURE_PIXELS
  )
    return `it has ${size.width} x ${size.height} pixels`
  return null
}

// Links found fit are remembered, so a picture drawn again is not decoded
// again; refused ones are not: a memo of refusals would keep what it never
// shows. A link is remembered by its length and a hash, never whole.
const shown = new Set<string>()
const SHOWN_KEPT = 64

/** A short key for a link: its length and a 53-bit hash of its characters. */
function keyOf(link: string): string {
  let h1 = 0xdeadbeef
  let h2 = 0x41c6ce57
  for (let i = 0; i < link.length; i += 1) {
    const c = link.charCodeAt(i)
    h1 = Math.imul(h1 ^ c, 2654435761)
    h2 = Math.imul(h2 ^ c, 1597334677)
  }
  h1 = Math.imul(h1 ^ (h1 >>> 16), 2246822507) ^ Math.imul(h2 ^ (h2 >>> 13), 3266489909)
  h2 = Math.imul(h2 ^ (h2 >>> 16), 2246822507) ^ Math.imul(h1 ^ (h1 >>> 13), 3266489909)
  return `${link.length}:${(4294967296 * (2097151 & h2) + (h1 >>> 0)).toString(36)}`
}

/** Whether a data: picture may be shown; the links last shown are remembered by their keys. */
export function dataPictureAllowed(link: string): boolean {
  const key = keyOf(link)
  if (shown.has(key)) return true
  const refusal = dataPictureRefusal(link)
  if (refusal) {
    console.warn(`[картинка] картинка в ссылке data: не показана: ${refusal}`)
    return false
  }
  if (shown.size >= SHOWN_KEPT) shown.delete(shown.values().next().value!)
  shown.add(key)
  return true
}

/** The keys the memo holds, oldest first; for tests. */
export function rememberedPictureKeys(): string[] {
  return [...shown]
}
