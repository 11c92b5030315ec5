// A dialog takes the keyboard while it is open. The worker holds the
// scanner in one hand and answers with Enter (the default button, marked
// data-default) or Esc (the dialog's cancel, where it has one); the focus
// moves into the dialog and stays there, and no key reaches the screen
// behind it: a scanner's Enter must never press the button the dialog
// covers. When the dialog closes, the focus goes back where it was.

export interface DialogOptions {
  /** What Esc does; without it Esc does nothing. */
  cancel?: () => void
  /**
   * Only Esc is the dialog's: the page keeps every other key and the focus
   * may leave (the camera's overlay, through which a wedge scanner still scans).
   */
  leavesKeys?: boolean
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

// First of all listeners, before any screen's: a key aimed behind the top
// dialog is taken away from the screen, and Esc belongs to the dialog.
function onWindowKeydown(e: KeyboardEvent) {
  const top = stack.at(-1)
  if (!top) return
  if (e.key === 'Escape') {
    e.preventDefault()
    e.stopPropagation()
    top.options.cancel?.()
    return
  }
  if (top.options.leavesKeys || inside(top.box, e.target)) return
  e.preventDefault()
  e.stopPropagation()
  if (e.key === 'Enter') pressDefault(top.box)
  else focusInside(top.box)
}

// Whatever takes the focus outside the top dialog gives it back.
function onFocusIn(e: FocusEvent) {
  const top = stack.at(-1)
  if (top && !top.options.leavesKeys && !inside(top.box, e.target)) focusInside(top.box)
}

/** The open dialog whose box a listener of its own heard the event on. */
function dialogOf(e: Event): OpenDialog | undefined {
  return stack.find((d) => d.box === e.currentTarget)
}

// A focused button that goes busy (disabled) or away drops the focus to the
// page itself; it comes back into the dialog.
function onBoxFocusOut(e: FocusEvent) {
  const dialog = dialogOf(e)
  if (!dialog || dialog.options.leavesKeys || e.relatedTarget) return
  setTimeout(() => {
    const lost = !document.activeElement || document.activeElement === document.body
    if (lost && stack.at(-1) === dialog) focusInside(dialog.box)
  })
}

function onBoxKeydown(e: KeyboardEvent) {
  const dialog = dialogOf(e)
  if (!dialog || dialog.options.leavesKeys) return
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
  }
  if (at < stack.length) return
  const next = stack.at(-1)
  const back = dialog.returnTo
  if (back instanceof HTMLElement && back.isConnected && (!next || inside(next.box, back))) back.focus()
  else if (next) focusInside(next.box)
}
