// Whether a dialog is open anywhere on the page. While one is, the scanner
// leaves the keyboard and the focus to it, unless the dialog leaves the keys
// to the page (marked data-leaves-keys: the camera's overlay, through which a
// wedge scanner still scans).
import { onBeforeUnmount, onMounted, ref, type Ref } from 'vue'

const DIALOG = '[role="dialog"], [role="alertdialog"], dialog[open]'
const KEYBOARD_DIALOG = '[role="dialog"]:not([data-leaves-keys]), [role="alertdialog"], dialog[open]'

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
      attributeFilter: ['role', 'open', 'data-leaves-keys'],
    })
  })
  onBeforeUnmount(() => observer?.disconnect())
  return open
}
