// A picture that is a small file of a huge pixel size: what a page must refuse
// by the size its header declares, before its engine decodes it to gigabytes.
import { constants, crc32, deflateSync } from 'node:zlib'

function pngChunk(type, data) {
  const body = Buffer.concat([Buffer.from(type, 'latin1'), data])
  const length = Buffer.alloc(4)
  length.writeUInt32BE(data.length)
  const crc = Buffer.alloc(4)
  crc.writeUInt32BE(crc32(body))
  return Buffer.concat([length, body, crc])
}

/** A grey PNG of side x side pixels, all black: its rows compress a thousandfold. */
export function bombPng(side) {
  const header = Buffer.alloc(13)
  header.writeUInt32BE(side, 0)
  header.writeUInt32BE(side, 4)
  header[8] = 8 // bits a sample; colour type 0 (grey) and the rest are zeros
  const rows = deflateSync(Buffer.alloc(side * (side + 1)), { level: 1, strategy: constants.Z_RLE })
  return Buffer.concat([
    Buffer.from('89504e470d0a1a0a', 'hex'),
    pngChunk('IHDR', header),
    pngChunk('IDAT', rows),
    pngChunk('IEND', Buffer.alloc(0)),
  ])
}
