import { describe, expect, it, vi } from 'vitest'
import {
  dataPictureAllowed,
  dataPictureRefusal,
  declaredPixelSize,
  rememberedPictureKeys,
} from './dataPicture'

const bytes = (...parts: (string | number[])[]) =>
  Uint8Array.from(parts.flatMap((p) => (typeof p === 'string' ? [...p].map((c) => c.charCodeAt(0)) : p)))
const be32 = (n: number) => [n >>> 24, (n >>> 16) & 255, (n >>> 8) & 255, n & 255]
const be16 = (n: number) => [n >>> 8, n & 255]
const le24 = (n: number) => [n & 255, (n >>> 8) & 255, n >>> 16]

const png = (w: number, h: number) =>
  bytes([0x89], 'PNG\r\n\x1a\n', be32(13), 'IHDR', be32(w), be32(h), [8, 6, 0, 0, 0])
const jpeg = (w: number, h: number) =>
  bytes(
    [0xff, 0xd8, 0xff, 0xe0],
    be16(16),
    'JFIF\0',
    new Array(9).fill(0),
    [0xff, 0xc2],
    be16(17),
    [8],
    be16(h),
    be16(w),
    [3],
  )
const webpX = (w: number, h: number) =>
  bytes('RIFF', [0, 0, 0, 0], 'WEBPVP8X', be32(10), [0, 0, 0, 0], le24(w - 1), le24(h - 1))
const webpL = (w: number, h: number) => {
  const bits = (w - 1) | ((h - 1) << 14)
  return bytes(
    'RIFF',
    [0, 0, 0, 0],
    'WEBPVP8L',
    [0, 0, 0, 0],
    [0x2f],
    [bits & 255, (bits >>> 8) & 255, (bits >>> 16) & 255, bits >>> 24],
  )
}
const webp = (w: number, h: number) =>
  bytes(
    'RIFF',
    [0, 0, 0, 0],
    'WEBPVP8 ',
    [0, 0, 0, 0],
    [0, 0, 0, 0x9d, 0x01, 0x2a],
    [w & 255, w >>> 8, h & 255, h >>> 8],
  )

const link = (b: Uint8Array, type = 'png') => `data:image/${type};base64,${btoa(String.fromCharCode(...b))}`

describe('the pixel size a picture declares', () => {
  it.each([
    ['a PNG', png(1200, 800), { width: 1200, height: 800 }],
    ['a progressive JPEG after its JFIF segment', jpeg(640, 480), { width: 640, height: 480 }],
    ['an extended WebP', webpX(3000, 2000), { width: 3000, height: 2000 }],
    ['a lossless WebP', webpL(300, 200), { width: 300, height: 200 }],
    ['a lossy WebP', webp(320, 240), { width: 320, height: 240 }],
    ['a PNG cut in its header', png(1, 1).slice(0, 20), null],
    ['a JPEG without a frame header', jpeg(1, 1).slice(0, 22), null],
    ['a GIF', bytes('GIF89a', [1, 0, 1, 0]), null],
    ['no picture', bytes('hello, world, hello, world'), null],
  ])('of %s', (_what, data, expected) => {
    expect(declaredPixelSize(data)).toEqual(expected)
  })
})

describe('a picture inside its link', () => {
  it.each([
    ['a PNG of a camera frame', link(png(4000, 3000)), null],
    ['a PNG at the pixel bound', link(png(4096, 4096)), null],
    ['a PNG of 16,000 x 16,000', link(png(16000, 16000)), 'it has 16000 x 16000 pixels'],
    ['a PNG one row over the bound', link(png(4096, 4097)), 'it has 4096 x 4097 pixels'],
    ['a PNG wider than a side may be', link(png(16385, 10)), 'it has 16385 x 10 pixels'],
    ['a JPEG of 20,000 x 20,000', link(jpeg(20000, 20000), 'jpeg'), 'it has 20000 x 20000 pixels'],
    ['a PNG of no pixels', link(png(0, 10)), 'its pixel size cannot be read from its header'],
    ['a GIF', link(bytes('GIF89a', [1, 0, 1, 0]), 'gif'), 'its pixel size cannot be read from its header'],
    ['a PNG named a JPEG', link(png(16000, 16000), 'jpeg'), 'it has 16000 x 16000 pixels'],
    ['text not in base64', 'data:image/png,%89PNG', 'it is not base64'],
    ['broken base64', 'data:image/png;base64,@@@', 'its pixel size cannot be read from its header'],
    ['a link over 5 MiB', `data:image/png;base64,${'A'.repeat(7 << 20)}`, 'it is over 5 MiB'],
  ])('%s', (_what, data, refusal) => {
    expect(dataPictureRefusal(data)).toBe(refusal)
  })
})

describe('the memo of judged pictures', () => {
  it('keeps only the links it shows, each by a short key, and no more than its size', () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {})
    const refused = (i: number) => `data:image/png;base64,${'A'.repeat((7 << 20) + i)}`
    const shownLink = (i: number) => link(png(100 + i, 100))
    for (let i = 0; i < 64; i += 1) expect(dataPictureAllowed(refused(i))).toBe(false)
    expect(rememberedPictureKeys()).toEqual([])

    for (let i = 0; i < 100; i += 1) expect(dataPictureAllowed(shownLink(i))).toBe(true)
    const keys = rememberedPictureKeys()
    expect(keys).toHaveLength(64)
    expect(Math.max(...keys.map((k) => k.length))).toBeLessThanOrEqual(24)
    // Asked again, a remembered link is shown and a refused one is judged again and refused.
    expect(dataPictureAllowed(shownLink(99))).toBe(true)
    expect(dataPictureAllowed(link(png(16000, 16000)))).toBe(false)
    expect(rememberedPictureKeys()).toEqual(keys)
  })
})
