import { describe, expect, it } from 'vitest'
import { TEXT_LIMITS, boundedText, cutText } from './textBounds'

const rtl = (chars: number) => 'שָׁלוֹם '.repeat(Math.ceil(chars / 8)).slice(0, chars)

describe('texts cut to their field', () => {
  it.each([
    ['a text within its limit', 'Ромашка', 10, 'Ромашка'],
    ['a text at its limit', 'abcdefghij', 10, 'abcdefghij'],
    ['a longer text', 'abcdefghijk', 10, 'abcdefghi…'],
    ['a text whose cut falls inside a pair', `abcdefgh${'😀'}xyz`, 10, 'abcdefgh…'],
    ['a megabyte of right-to-left text with combining marks', rtl(1 << 20), 255, `${rtl(254)}…`],
  ])('%s', (_what, text, limit, expected) => {
    const cut = cutText(text, limit)
    expect(cut).toBe(expected)
    expect(cut.length).toBeLessThanOrEqual(limit)
  })

  it.each([
    ['a name', 'x'.repeat(300), 'name', `${'x'.repeat(254)}…`],
    ['a message', 'x'.repeat(5 << 20), 'message', `${'x'.repeat(TEXT_LIMITS.message - 1)}…`],
    ['a number', 42, 'short', '42'],
    ['Infinity', Infinity, 'short', ''],
    ['an object', { toString: () => 'x'.repeat(1 << 20) }, 'message', ''],
    ['null', null, 'name', ''],
  ] as const)('reads %s as a field', (_what, value, kind, expected) => {
    expect(boundedText(value, kind)).toBe(expected)
  })
})
