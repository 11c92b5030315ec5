// How a keyboard-wedge scanner's keystrokes are read: which keys end a code,
// which stand for a GS1 group separator, and what prefix a scanner may put
// in front of the code.

/** The group separator of GS1 codes (0x1D). */
export const GS = '\u001d'

export interface KeyLike {
  key: string
  code?: string
  ctrlKey?: boolean
  altKey?: boolean
  metaKey?: boolean
}

export type WedgeKey = 'enter' | 'gs' | 'char' | null

function isCtrlBracket(e: KeyLike): boolean {
  return !!e.ctrlKey && (e.key === ']' || e.code === 'BracketRight')
}

/** Scanners send a group separator as Tab, as the GS character itself, or as Ctrl+]. */
export function isGroupSeparatorKey(e: KeyLike): boolean {
  return e.key === 'Tab' || e.key === GS || e.key === 'GroupSeparator' || isCtrlBracket(e)
}

/**
 * What a key means to the wedge. Keys held with Ctrl, Alt or Meta are the
 * worker's shortcuts, not a scanner's characters; Ctrl+] is the one a
 * scanner sends for a group separator.
 */
export function classifyWedgeKey(e: KeyLike): WedgeKey {
  if ((e.ctrlKey || e.altKey || e.metaKey) && !isCtrlBracket(e)) return null
  if (e.key === 'Enter') return 'enter'
  if (isGroupSeparatorKey(e)) return 'gs'
  return e.key.length === 1 ? 'char' : null
}

const SYMBOLOGY_ID = /^\][A-Za-z][0-9]/
const MIN_CODE_AFTER_ID = 8

/** Removes a symbology identifier ("]", a letter, a digit) when a real code follows it. */
export function stripSymbologyPrefix(text: string): string {
  if (!SYMBOLOGY_ID.test(text)) return text
  const rest = text.slice(3)
  return rest.replace(/\s/g, '').length >= MIN_CODE_AFTER_ID ? rest : text
}

const NON_TEXT_INPUTS = new Set([
  'button',
  'checkbox',
  'color',
  'file',
  'hidden',
  'image',
  'radio',
  'range',
  'reset',
  'submit',
])

/** A field the worker types into: keys aimed at it are not the scanner's. A read-only field takes no typing. */
export function isTextField(target: EventTarget | null): boolean {
  if (target instanceof HTMLTextAreaElement) return !target.readOnly
  if (target instanceof HTMLInputElement) return !NON_TEXT_INPUTS.has(target.type) && !target.readOnly
  return target instanceof HTMLElement && target.isContentEditable
}

/** The console line every wedge key and input leaves for the debug console. */
export function logWedge(what: string, buffer: string, e?: KeyboardEvent): void {
  const groups = buffer.split(GS).length - 1
  const key = e ? ` key=${JSON.stringify(e.key)} code=${e.code} keyCode=${e.keyCode}` : ''
  console.log(`[scanner] ${what}${key} buffer=${JSON.stringify(buffer)} length=${buffer.length} gs=${groups}`)
}
