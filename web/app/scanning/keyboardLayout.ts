// A wedge scanner types key presses, not characters: with the Russian
// layout active, a Latin code arrives as the Cyrillic letters on those keys.
import { isMarkCode } from './markCode'

const LETTERS_RU = 'йцукенгшщзфывапролдячсмить'
const LETTERS_US = 'qwertyuiopasdfghjklzxcvbnm'

const KEYS: readonly (readonly [string, string])[] = [
  ['х', '['],
  ['ъ', ']'],
  ['ж', ';'],
  ['э', "'"],
  ['б', ','],
  ['ю', '.'],
  ['.', '/'],
  ['ё', '`'],
  ['Х', '{'],
  ['Ъ', '}'],
  ['Ж', ':'],
  ['Э', '"'],
  ['Б', '<'],
  ['Ю', '>'],
  ['Ё', '~'],
  ['№', '#'],
  ['"', '@'],
  [';', '$'],
  [':', '^'],
  ['?', '&'],
  [',', '?'],
]

const RU_TO_US = new Map<string, string>(KEYS)
for (let i = 0; i < LETTERS_RU.length; i++) {
  RU_TO_US.set(LETTERS_RU[i]!, LETTERS_US[i]!)
  RU_TO_US.set(LETTERS_RU[i]!.toUpperCase(), LETTERS_US[i]!.toUpperCase())
}

const CYRILLIC = /[\u0400-\u04ff]/

export function hasCyrillic(text: string): boolean {
  return CYRILLIC.test(text)
}

/** The text as the same keys give it in the US layout. */
export function convertLayout(text: string): string {
  let out = ''
  for (const ch of text) out += RU_TO_US.get(ch) ?? ch
  return out
}

/** The code the worker meant; `matches` tells whether a text belongs to a position. */
export function fixKeyboardLayout(code: string, matches: (code: string) => boolean): string {
  if (!hasCyrillic(code)) return code
  const converted = convertLayout(code)
  const useConverted = isMarkCode(code) || isMarkCode(converted) || (!matches(code) && matches(converted))
  if (!useConverted) return code
  console.log(`[scan] раскладка исправлена: ${code} → ${converted}`)
  return converted
}
