// What the scanner field shows of the codes being typed. Every change of
// the field's text costs the engine a paint, and a wedge scanner types a
// key every few milliseconds: painted key by key, each key waited for the
// paint of the one before (about 20 ms each in the desktop engine), and a
// 13-digit code reached the screen a quarter of a second late. So the field
// follows the typed text once the keys pause, which a worker typing by hand
// hardly notices, while a scanner's code, taken at its Enter, is never
// painted at all. An emptied text shows at once.
import { onBeforeUnmount, ref, watch, type Ref } from 'vue'

/** Longer than a scanner's gaps between keys, shorter than a hand's. */
export const SHOWN_AFTER_PAUSE_MS = 50

export function useTextAtPause(text: Ref<string>): Ref<string> {
  const shown = ref(text.value)
  let timer: ReturnType<typeof setTimeout> | undefined
  watch(text, (now) => {
    clearTimeout(timer)
    if (!now) shown.value = now
    else timer = setTimeout(() => (shown.value = text.value), SHOWN_AFTER_PAUSE_MS)
  })
  onBeforeUnmount(() => clearTimeout(timer))
  return shown
}
