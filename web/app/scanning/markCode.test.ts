import { describe, expect, it } from 'vitest'
import { GS, isMarkCode, markIdentity, parseMarkCode } from './markCode'

const GTIN = '04601234567890'
const SERIAL13 = 'AbC-12345xYz!'
const CRYPTO44 = 'Q'.repeat(44)

describe('marking-code shape', () => {
  it.each([
    ['the full form', `01${GTIN}21${SERIAL13}`, true],
    ['the full form with separators', `01${GTIN}21${SERIAL13}${GS}93abcd`, true],
    ['the full form too short to parse', `01${GTIN}21X`, true],
    ['"01" without the serial key', `01${GTIN}22${SERIAL13}`, false],
    ['"01" with a letter in the GTIN', `01${GTIN.slice(0, 13)}A21${SERIAL13}`, false],
    ['14 digits and a tail with a letter', `${GTIN}ABC`, true],
    ['14 digits and a tail of digits only', `${GTIN}123`, false],
    ['exactly 14 digits', GTIN, false],
    ['an EAN-13 barcode', '4601234567890', false],
    ['a letter among the first 14', `46012345678A0XYZ`, false],
  ])('%s', (_what, text, shape) => {
    expect(isMarkCode(text)).toBe(shape)
  })
})

describe('parsing and identity', () => {
  it.each([
    ['serial ends at the separator', `01${GTIN}21${SERIAL13}${GS}93abcd`, SERIAL13],
    ['serial ends before a 93 tail without separators', `01${GTIN}21${SERIAL13}93abcd`, SERIAL13],
    ['serial ends before a 91/92 tail', `01${GTIN}21${SERIAL13}91EE0692${CRYPTO44}`, SERIAL13],
    ['a tail deeper than 20 characters is serial', `01${GTIN}21${'s'.repeat(21)}93abcd`, 's'.repeat(20)],
    [
      'a 92 value shorter than 44 is no tail',
      `01${GTIN}21${SERIAL13}91EE0692${'Q'.repeat(43)}`,
      `${SERIAL13}91EE069`,
    ],
    [
      'a 25-character serial is cut to 20',
      `01${GTIN}21${'a'.repeat(5)}${'b'.repeat(20)}`,
      `${'a'.repeat(5)}${'b'.repeat(15)}`,
    ],
    ['the short form keeps its whole rest', `${GTIN}${'x'.repeat(30)}`, 'x'.repeat(30)],
  ])('%s', (_what, text, serial) => {
    expect(parseMarkCode(text)).toEqual({ gtinRaw: GTIN, gtin: GTIN.slice(1), serial })
    expect(markIdentity(text)).toBe(`${GTIN}:${serial}`)
  })

  it('gives one identity to a mark read with and without separators', () => {
    const withGs = `01${GTIN}21${SERIAL13}${GS}93abcd`
    expect(markIdentity(withGs)).toBe(markIdentity(withGs.replace(GS, '')))
  })

  it.each([
    ['the "01" form shorter than 20', `01${GTIN}21X`],
    ['"01" with a broken GTIN', `01${GTIN.slice(0, 13)}A21${SERIAL13}`],
    ['"01" without the serial key', `01${GTIN}22${SERIAL13}`],
    ['14 digits only', GTIN],
    ['a letter among the first 14', '4601A34567890123'],
  ])('%s does not parse and has no identity', (_what, text) => {
    expect(parseMarkCode(text)).toBeNull()
    expect(markIdentity(text)).toBeNull()
  })

  it('parses a long number for matching but gives it no identity', () => {
    expect(parseMarkCode(`${GTIN}12`)).toEqual({ gtinRaw: GTIN, gtin: GTIN.slice(1), serial: '12' })
    expect(markIdentity(`${GTIN}12`)).toBeNull()
  })

  it('reads a GTIN of zeros as "0"', () => {
    expect(parseMarkCode(`01${'0'.repeat(14)}21serial`)?.gtin).toBe('0')
  })
})
