// A dialog takes the keyboard while it is open. The worker holds the
// scanner in one hand and answers with Enter (the default button, marked
// data-default) or Esc (the dialog's cancel, where it has one); the focus
// moves into the dialog and stays there, and no key reaches the screen
// behind it. When the dialog closes, the focus goes back where it was.
//
// A code is a scan wherever the focus is, however the scanner ends it (Enter,
// CR LF, Tab, nothing): it never presses a dialog's button, never moves the
// focus, and its characters never stay a field's text or a list's choice. A
// dialog that asks refuses the code aloud and says so; one that only shows
// something (a photo, the camera) leaves the code to the screen behind,
// which takes it as any scan. A hand's keys work as typed, however quickly
// its Enter follows; an Enter the keyboard repeats presses nothing. A run
// that may be either (a slowed scanner, a very fast hand) answers nothing
// either: its Enter or Tab is refused aloud, and what it typed stays.
import { SCANNER_GAP_MS, type BurstStep, type Verdict } from '../keyboard/scanBurst'
import { scanEndedInSilence, stepOf } from '../keyboard/pageKeys'
import { isTextField } from '../keyboard/scannerKeys'
import { dialogHooks } from './dialogHooks'

export interface DialogOptions {
  /** What Esc does; without it Esc does nothing. */
  cancel?: () => void
  /** The dialog only shows something: a scanned code goes through it to the screen. */
  showsOnly?: boolean
  /** A scanned code came while the dialog asks: it was not counted, and the dialog says so. */
  scanRefused?: () => void
}

interface OpenDialog {
  box: HTMLElement
  options: DialogOptions
  /** Where the focus was when the dialog opened. */
  returnTo: Element | null
}

// Dialogs may open over one another: the last one opened has the keyboard.
const stack: OpenDialog[] = []

/** Controls that answer Enter themselves: a button presses, a text area starts a line. */
const OWN_ENTER =
  'button, a[href], textarea, select, [contenteditable="true"], input[type="button"], input[type="submit"], input[type="reset"]'

const FOCUSABLE =
  'button:not([disabled]), a[href], input:not([disabled]):not([type="hidden"]), select:not([disabled]), textarea:not([disabled]), [tabindex]:not([tabindex="-1"])'

function defaultButton(box: HTMLElement): HTMLButtonElement | null {
  return box.querySelector<HTMLButtonElement>('button[data-default]')
}

function pressDefault(box: HTMLElement) {
  const button = defaultButton(box)
  if (button && !button.disabled) button.click()
}

/** A field marked autofocus, else the default button, else the box itself. */
function focusInside(box: HTMLElement) {
  const wanted = box.querySelector<HTMLElement>('[autofocus]:not([disabled])') ?? defaultButton(box)
  if (wanted && !(wanted as HTMLButtonElement).disabled) return wanted.focus()
  if (!box.hasAttribute('tabindex')) box.tabIndex = -1
  box.focus()
}

function inside(box: HTMLElement, target: EventTarget | null): boolean {
  return target instanceof Node && box.contains(target)
}

/** Tab and Shift+Tab go round the dialog's controls. */
function keepTabInside(e: KeyboardEvent, box: HTMLElement) {
  const controls = [...box.querySelectorAll<HTMLElement>(FOCUSABLE)]
  if (controls.length === 0) {
    e.preventDefault()
    return
  }
  const first = controls[0]!
  const last = controls.at(-1)!
  const at = controls.indexOf(e.target as HTMLElement)
  if (e.shiftKey && at <= 0) {
    e.preventDefault()
    last.focus()
  } else if (!e.shiftKey && (at === -1 || e.target === last)) {
    e.preventDefault()
    first.focus()
  }
}

type Control = HTMLInputElement | HTMLTextAreaElement | HTMLSelectElement

/** What a control held before the scan going on: its value and, in a text field, what was selected. */
interface Held {
  value: string
  selection: [number, number] | null
}

/** The controls the keys of the scan going on landed in, as they were before it. */
const heldBefore = new Map<Control, Held>()

function selectionOf(control: Control): [number, number] | null {
  if (control instanceof HTMLSelectElement) return null
  try {
    const { selectionStart: start, selectionEnd: end } = control
    return start === null || end === null ? null : [start, end]
  } catch {
    // A field type without a caret (a number field) has no selection to keep.
    return null
  }
}

function rememberValue(target: EventTarget | null) {
  const control =
    target instanceof HTMLInputElement ||
    target instanceof HTMLTextAreaElement ||
    target instanceof HTMLSelectElement
      ? target
      : null
  if (control && !heldBefore.has(control))
    heldBefore.set(control, { value: control.value, selection: selectionOf(control) })
}

/**
 * The scan's characters leave the fields they were typed into; what the
 * worker typed stays, and what was selected is selected again, so that the
 * worker's next key replaces it as it would have.
 */
function giveValuesBack() {
  for (const [control, { value, selection }] of heldBefore) {
    if (control.value === value) continue
    control.value = value
    if (selection && !(control instanceof HTMLSelectElement)) control.setSelectionRange(...selection)
    const change = control instanceof HTMLSelectElement ? 'change' : 'input'
    control.dispatchEvent(new Event(change, { bubbles: true }))
  }
  heldBefore.clear()
}

/**
 * Refuses the run that just ended over a question, aloud and with the
 * dialog's line: a scan's characters are taken back out; a run that may be a
 * hand's ('unsure') keeps what it typed.
 */
function refuseScan(top: OpenDialog, verdict: Verdict) {
  if (verdict === 'scan') giveValuesBack()
  else heldBefore.clear()
  top.options.scanRefused?.()
  dialogHooks.scanRefused()
}

let silenceTimer: ReturnType<typeof setTimeout> | undefined

/** Asks, once no key has come for the gap, whether the keys before were to be refused though they ended without Enter. */
function awaitSilence() {
  clearTimeout(silenceTimer)
  silenceTimer = setTimeout(() => {
    const top = stack.at(-1)
    if (!top || top.options.showsOnly) return
    const verdict = scanEndedInSilence()
    if (verdict) refuseScan(top, verdict)
  }, SCANNER_GAP_MS)
}

/** Nothing of the key is done: not typed, not pressed, not heard behind. */
function swallow(e: KeyboardEvent) {
  e.preventDefault()
  e.stopPropagation()
}

/**
 * A key over the top dialog as the scan rule places it: true when it is
 * dealt with here. Over a dialog that only shows, the screen takes a scan's
 * keys; over a question a scan changes nothing and is refused at its end.
 */
function scannerKey(e: KeyboardEvent, top: OpenDialog, step: BurstStep): boolean {
  if (top.options.showsOnly) {
    if (step === 'own') return false
    // The screen's scanner takes the keys before any control here can.
    if (step !== 'first' && step !== 'inside') e.preventDefault()
    return true
  }
  if (step === 'spent') {
    swallow(e)
    return true
  }
  if (step === 'first') heldBefore.clear()
  if (step === 'first' || step === 'inside' || step === 'separator') {
    rememberValue(e.target)
    awaitSilence()
  }
  if (step === 'scanEnd' || step === 'unsureEnd') {
    swallow(e)
    refuseScan(top, step === 'scanEnd' ? 'scan' : 'unsure')
    return true
  }
  // A scan's separator is the code's, never a move to the next control.
  if (step === 'separator') {
    swallow(e)
    return true
  }
  // Inside a run no key presses a button or picks from a list. A field
  // takes the keys as typed and gives them back if the run was a scan.
  if (step === 'inside' && !isTextField(e.target)) e.preventDefault()
  return false
}

// First of all listeners, before any screen's: a key aimed behind the top
// dialog is taken away from the screen, and Esc belongs to the dialog.
function onWindowKeydown(e: KeyboardEvent) {
  const top = stack.at(-1)
  if (!top) return
  if (e.key === 'Escape') {
    swallow(e)
    top.options.cancel?.()
    return
  }
  if (scannerKey(e, top, stepOf(e))) return
  if (inside(top.box, e.target)) return
  swallow(e)
  if (e.key === 'Enter') pressDefault(top.box)
  else focusInside(top.box)
}

// Whatever takes the focus outside the top dialog gives it back.
function onFocusIn(e: FocusEvent) {
  const top = stack.at(-1)
  if (top && !inside(top.box, e.target)) focusInside(top.box)
}

/** The open dialog whose box a listener of its own heard the event on. */
function dialogOf(e: Event): OpenDialog | undefined {
  return stack.find((d) => d.box === e.currentTarget)
}

// A focused button that goes busy (disabled) or away drops the focus to the
// page itself; it comes back into the dialog.
function onBoxFocusOut(e: FocusEvent) {
  const dialog = dialogOf(e)
  if (!dialog || e.relatedTarget) return
  setTimeout(() => {
    const lost = !document.activeElement || document.activeElement === document.body
    if (lost && stack.at(-1) === dialog) focusInside(dialog.box)
  })
}

function onBoxKeydown(e: KeyboardEvent) {
  const dialog = dialogOf(e)
  if (!dialog) return
  // The controls inside have had the key; the screen's own listeners never get it.
  e.stopPropagation()
  if (e.defaultPrevented) return
  if (e.key === 'Enter') {
    if (e.target instanceof Element && e.target.closest(OWN_ENTER)) return
    const button = defaultButton(dialog.box)
    if (!button) return
    e.preventDefault()
    if (!button.disabled) button.click()
  } else if (e.key === 'Tab') keepTabInside(e, dialog.box)
}

/**
 * Gives the keyboard to the dialog whose box this is and moves the focus
 * into it; the returned function takes both back.
 */
export function openDialog(box: HTMLElement, options: DialogOptions): () => void {
  if (stack.length === 0) {
    globalThis.addEventListener('keydown', onWindowKeydown, true)
    document.addEventListener('focusin', onFocusIn, true)
  }
  const dialog: OpenDialog = { box, options, returnTo: document.activeElement }
  box.addEventListener('keydown', onBoxKeydown)
  box.addEventListener('focusout', onBoxFocusOut)
  stack.push(dialog)
  focusInside(box)
  return () => close(dialog)
}

function close(dialog: OpenDialog) {
  const at = stack.indexOf(dialog)
  if (at < 0) return
  stack.splice(at, 1)
  dialog.box.removeEventListener('keydown', onBoxKeydown)
  dialog.box.removeEventListener('focusout', onBoxFocusOut)
  // A dialog opened from this one returns to where this one would have.
  for (const above of stack.slice(at)) {
    if (inside(dialog.box, above.returnTo)) above.returnTo = dialog.returnTo
  }
  if (stack.length === 0) {
    globalThis.removeEventListener('keydown', onWindowKeydown, true)
    document.removeEventListener('focusin', onFocusIn, true)
    // A closed dialog's fields are not held on to.
    heldBefore.clear()
    clearTimeout(silenceTimer)
  }
  if (at < stack.length) return
  const next = stack.at(-1)
  const back = dialog.returnTo
  if (back instanceof HTMLElement && back.isConnected && (!next || inside(next.box, back))) back.focus()
  else if (next) focusInside(next.box)
}
