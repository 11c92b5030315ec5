// What a keyboard-wedge scanner puts around its code: the prefix it may put
// in front, and the console line each of its keys leaves.
import { GS } from '../keyboard/scannerKeys'

const SYMBOLOGY_ID = /^\][A-Za-z][0-9]/
const MIN_CODE_AFTER_ID = 8

/** Removes a symbology identifier ("]", a letter, a digit) when a real code follows it. */
export function stripSymbologyPrefix(text: string): string {
  if (!SYMBOLOGY_ID.test(text)) return text
  const rest = text.slice(3)
  return rest.replace(/\s/g, '').length >= MIN_CODE_AFTER_ID ? rest : text
}

/** The console line every wedge key and input leaves for the debug console. */
export function logWedge(what: string, buffer: string, e?: KeyboardEvent): void {
  const groups = buffer.split(GS).length - 1
  const key = e ? ` key=${JSON.stringify(e.key)} code=${e.code} keyCode=${e.keyCode}` : ''
  console.log(`[scanner] ${what}${key} buffer=${JSON.stringify(buffer)} length=${buffer.length} gs=${groups}`)
}
