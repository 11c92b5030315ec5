import { describe, expect, it } from 'vitest'
import { readPosition } from '../documents/records'
import { buildCodeIndex, matchCode } from './codeIndex'
import { GS } from './markCode'

const positions = [
  readPosition({ id: 'milk', code: 'MLK-1', barcodes: ['04601234567890'], article: 'A-100' }, ''),
  readPosition({ id: 'bread', code: '00042', barcodes: ['2000000000015', '0000'] }, ''),
  readPosition({ id: 'tea', code: 'TEA', barcodes: ['4607000000005'] }, ''),
  readPosition({ id: 'blank', code: '', barcodes: [''] }, ''),
  readPosition({ id: 'box', code: '00000000000042', barcodes: [] }, ''),
  // Shares a barcode with "tea" and, coming later, takes it.
  readPosition({ id: 'tea-big', code: 'TEA-B', barcodes: ['4607000000005'] }, ''),
]
const index = buildCodeIndex(positions)

describe('matching a code to a position', () => {
  it.each([
    ['a barcode as printed', '04601234567890', 'milk'],
    ['a 14-digit barcode scanned without its leading zero', '4601234567890', 'milk'],
    ['a barcode held without the zero, scanned with it', '02000000000015', 'bread'],
    ['the position code', 'MLK-1', 'milk'],
    ['a position code with leading zeros', '00042', 'bread'],
    ['a position code scanned without its zeros', '42', null],
    ['a barcode of zeros only, as itself', '0000', 'bread'],
    ['a mark by its GTIN', `0104601234567890215abcdEFGH1234${GS}93abcd`, 'milk'],
    ['a short-form mark by its GTIN', '04601234567890abcXYZ', 'milk'],
    ['a mark whose GTIN only a code holds with its zeros', '0100000000000042215abcd', 'box'],
    ['the later of two positions sharing a barcode', '4607000000005', 'tea-big'],
    ['an article', 'A-100', null],
    ['an unknown code', '1234567890123', null],
    ['an empty code', '', null],
    ['zeros only where no barcode is zeros only', '000', null],
  ])('%s', (_what, code, id) => {
    expect(matchCode(index, code)).toBe(id)
  })
})
