// Video clips for Chromium's fake camera: a barcode drawn black on white,
// written as a Y4M file that Chromium plays in a loop as the camera picture.
import { Buffer } from 'node:buffer'
import { writeFile } from 'node:fs/promises'
import bwipjs from 'bwip-js'

const WIDTH = 640
const HEIGHT = 480
const FRAMES = 2

function blank() {
  return new Uint8Array(WIDTH * HEIGHT).fill(235)
}

function fillRect(pixels, x0, y0, w, h) {
  for (let y = y0; y < y0 + h; y++) pixels.fill(16, y * WIDTH + x0, y * WIDTH + x0 + w)
}

/** A linear symbol: bars and spaces alternate, starting with a bar, in modules. */
function drawLinear(pixels, widths, module) {
  const total = widths.reduce((a, b) => a + b, 0) * module
  let x = Math.floor((WIDTH - total) / 2)
  const height = Math.floor(HEIGHT / 2)
  const y = Math.floor((HEIGHT - height) / 2)
  widths.forEach((w, i) => {
    if (i % 2 === 0) fillRect(pixels, x, y, w * module, height)
    x += w * module
  })
}

/** A matrix symbol: one byte per module, row by row, 1 for dark. */
function drawMatrix(pixels, { pixs, pixx, pixy }, module) {
  const x0 = Math.floor((WIDTH - pixx * module) / 2)
  const y0 = Math.floor((HEIGHT - pixy * module) / 2)
  for (let row = 0; row < pixy; row++) {
    for (let col = 0; col < pixx; col++) {
      if (pixs[row * pixx + col]) fillRect(pixels, x0 + col * module, y0 + row * module, module, module)
    }
  }
}

function y4m(luma) {
  const chroma = Buffer.alloc((WIDTH / 2) * (HEIGHT / 2) * 2, 128)
  const frame = Buffer.concat([Buffer.from('FRAME\n'), Buffer.from(luma), chroma])
  const header = Buffer.from(`YUV4MPEG2 W${WIDTH} H${HEIGHT} F10:1 Ip A1:1 C420jpeg\n`)
  return Buffer.concat([header, ...Array(FRAMES).fill(frame)])
}

/**
 * Writes a clip showing one symbol. bcid is the writer's symbology name
 * ("ean13", "datamatrix", "qrcode"); text is what the symbol holds.
 */
export async function writeBarcodeClip(file, bcid, text) {
  const [symbol] = bwipjs.raw({ bcid, text })
  const pixels = blank()
  if (symbol.sbs) drawLinear(pixels, symbol.sbs, 4)
  else
    drawMatrix(pixels, symbol, Math.floor(Math.min(WIDTH, HEIGHT) / 2 / Math.max(symbol.pixx, symbol.pixy)))
  await writeFile(file, y4m(pixels))
  return file
}
