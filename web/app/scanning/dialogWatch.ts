// Whether a dialog is open anywhere on the page. While one that asks is, the
// scanner leaves the keyboard and the focus to it (and the dialog refuses a
// scanned code); one that only shows (marked data-shows-only: a photo, the
// camera's overlay) leaves the scanner its codes.
import { onBeforeUnmount, onMounted, ref, type Ref } from 'vue'

const DIALOG = '[role="dialog"], [role="alertdialog"], dialog[open]'
const KEYBOARD_DIALOG = '[role="dialog"]:not([data-shows-only]), [role="alertdialog"], dialog[open]'

export function insideDialog(element: Element | null): boolean {
  return !!element?.closest(DIALOG)
}

/** True while the page shows a dialog that takes the keys; follows dialogs opening and closing. */
export function useDialogOpen(): Ref<boolean> {
  const open = ref(false)
  let observer: MutationObserver | null = null
  const check = () => (open.value = document.querySelector(KEYBOARD_DIALOG) !== null)
  onMounted(() => {
    check()
    observer = new MutationObserver(check)
    observer.observe(document.body, {
      childList: true,
      subtree: true,
      attributes: true,
      attributeFilter: ['role', 'open', 'data-shows-only'],
    })
  })
  onBeforeUnmount(() => observer?.disconnect())
  return open
}
