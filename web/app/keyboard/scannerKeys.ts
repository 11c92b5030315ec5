// What a key of a keyboard-wedge scanner means: the end of a code, a GS1
// group separator, or a character of the code; and which fields a worker
// types into, where keys are the worker's own text.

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
