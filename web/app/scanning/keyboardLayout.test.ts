import { afterEach, describe, expect, it, vi } from 'vitest'
import { buildCodeIndex, matchCode } from './codeIndex'
import { readPosition } from '../documents/records'
import { convertLayout, fixKeyboardLayout, hasCyrillic } from './keyboardLayout'

const index = buildCodeIndex([
  readPosition({ id: 'cable', code: 'CAB-7x', barcodes: [] }, ''),
  readPosition({ id: 'ru', code: 'ЩЕТКА', barcodes: [] }, ''),
  // What the same keys give in the US layout: the scanned text still wins.
  readPosition({ id: 'latin', code: 'OTNRF', barcodes: [] }, ''),
])
const matches = (code: string) => matchCode(index, code) !== null

afterEach(() => vi.restoreAllMocks())

describe('keyboard layout repair', () => {
  it('converts key by key, case kept, other characters unchanged', () => {
    expect(convertLayout('йцукенгшщзфывапролдячсмить')).toBe('qwertyuiopasdfghjklzxcvbnm')
    expect(convertLayout('ЙЦУКЕН')).toBe('QWERTY')
    expect(convertLayout('хъжэбю.ё')).toBe("[];',./`")
    expect(convertLayout('ХЪЖЭБЮЁ№";:?,')).toBe('{}:"<>~#@$^&?')
    expect(convertLayout('12-34 ')).toBe('12-34 ')
    expect(hasCyrillic('abcё')).toBe(true)
    expect(hasCyrillic('abc-123')).toBe(false)
  })

  it('matches a Latin position code typed in the Russian layout and notes the repair', () => {
    const log = vi.spyOn(console, 'log').mockImplementation(() => {})
    const typed = 'СФИ-7ч'
    const fixed = fixKeyboardLayout(typed, matches)
    expect(fixed).toBe('CAB-7x')
    expect(matchCode(index, fixed)).toBe('cable')
    expect(log).toHaveBeenCalledWith('[scan] раскладка исправлена: СФИ-7ч → CAB-7x')
  })

  it.each([
    ['a code without Cyrillic', 'CAB-7x', 'CAB-7x'],
    ['a Cyrillic code of a position, whose conversion matches too', 'ЩЕТКА', 'ЩЕТКА'],
    ['Cyrillic that matches nothing either way', 'абв', 'абв'],
    ['a mark typed in the Russian layout', '0104601234567890215фи', '0104601234567890215ab'],
    ['a short-form mark typed in the Russian layout', '04601234567890ФИС', '04601234567890ABC'],
  ])('%s', (_what, typed, used) => {
    vi.spyOn(console, 'log').mockImplementation(() => {})
    expect(fixKeyboardLayout(typed, matches)).toBe(used)
  })
})
