// A dialog takes the keyboard while it is open: the worker holds the
// scanner in one hand and answers with Enter (the default button, marked
// data-default) or Esc. The focus moves into the dialog, so nothing behind
// the overlay is pressed or typed into.
import type { Directive } from 'vue'

export interface DialogKeys {
  /** What Esc does; without it Esc does nothing. */
  cancel?: () => void
}

interface OpenDialog {
  element: HTMLElement
  keys: DialogKeys
}

// Dialogs may open over one another: the last one opened answers the keys.
const open: OpenDialog[] = []

function defaultButton(element: HTMLElement): HTMLButtonElement | null {
  return element.querySelector<HTMLButtonElement>('button[data-default]')
}

/** Keys the focused control inside the dialog answers itself. */
function ownKey(target: EventTarget | null, dialog: HTMLElement): boolean {
  if (!(target instanceof HTMLElement) || !dialog.contains(target)) return false
  return (
    target instanceof HTMLTextAreaElement ||
    target instanceof HTMLSelectElement ||
    target instanceof HTMLButtonElement
  )
}

function onKeydown(e: KeyboardEvent) {
  const top = open.at(-1)
  if (!top || e.ctrlKey || e.altKey || e.metaKey) return
  if (e.key === 'Escape') {
    e.preventDefault()
    e.stopPropagation()
    top.keys.cancel?.()
  } else if (e.key === 'Enter' && !ownKey(e.target, top.element)) {
    e.preventDefault()
    e.stopPropagation()
    const button = defaultButton(top.element)
    if (button && !button.disabled) button.click()
  }
}

function focusInside(element: HTMLElement) {
  const button = defaultButton(element)
  if (button && !button.disabled) return button.focus()
  if (!element.hasAttribute('tabindex')) element.tabIndex = -1
  element.focus()
}

export const vDialogKeys: Directive<HTMLElement, DialogKeys | undefined> = {
  mounted(element, binding) {
    if (open.length === 0) document.addEventListener('keydown', onKeydown, true)
    open.push({ element, keys: binding.value ?? {} })
    focusInside(element)
  },
  updated(element, binding) {
    const entry = open.find((d) => d.element === element)
    if (entry) entry.keys = binding.value ?? {}
  },
  beforeUnmount(element) {
    const at = open.findIndex((d) => d.element === element)
    if (at >= 0) open.splice(at, 1)
    if (open.length === 0) document.removeEventListener('keydown', onKeydown, true)
  },
}
