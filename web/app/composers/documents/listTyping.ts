// Typing into the list's search from anywhere on the screen: keys and the
// keyboard-wedge scanner make the search text, a code from the native
// scanner service replaces it and runs it at once, and text left alone for
// the set delay runs by itself.
import { nextTick, ref, watch, type Ref } from 'vue'
import { NATIVE_SCAN_EVENT, codeOfNativeEvent } from '../../scanning/nativeScan'
import { useSettingsStore } from '../../settings/settingsStore'
import type { useListSearch } from './listSearch'

function isTextField(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false
  if (target instanceof HTMLInputElement && target.readOnly) return false
  return target.isContentEditable || ['INPUT', 'TEXTAREA', 'SELECT'].includes(target.tagName)
}

export function useListTyping(
  search: Ref<string>,
  listSearch: ReturnType<typeof useListSearch>,
  /** A dialog is open: its keys are its own. */
  paused: () => boolean,
  /** The search field, where typed keys bring the focus. */
  field: Readonly<Ref<HTMLInputElement | null>>,
) {
  const settings = useSettingsStore()
  // The search field keeps the focus read-only, so an idle list draws no
  // blinking caret; it is editable only while the worker types into it after
  // tapping it. Keys typed elsewhere still make the search text.
  const typing = ref(false)
  let timer: ReturnType<typeof setTimeout> | null = null

  function stopTimer() {
    if (timer) clearTimeout(timer)
    timer = null
  }

  function onKey(event: KeyboardEvent) {
    if (paused() || isTextField(event.target) || event.ctrlKey || event.altKey || event.metaKey) return
    if (event.key === 'Enter') {
      event.preventDefault()
      listSearch.run()
    } else if (event.key.length === 1) {
      event.preventDefault()
      search.value += event.key
      field.value?.focus()
    } else if (event.key === 'Backspace' && search.value) {
      event.preventDefault()
      search.value = search.value.slice(0, -1)
    }
  }

  function onNativeScan(event: Event) {
    if (paused()) return
    const code = codeOfNativeEvent((event as CustomEvent).detail)
    if (!code) return
    search.value = code
    void nextTick(() => {
      stopTimer()
      listSearch.run()
    })
  }

  watch(search, (text) => {
    stopTimer()
    listSearch.finding.done = ''
    if (text.trim()) timer = setTimeout(listSearch.run, settings.work.searchOpenDelay * 1000)
  })

  function start(): void {
    globalThis.addEventListener('keydown', onKey)
    globalThis.addEventListener(NATIVE_SCAN_EVENT, onNativeScan)
    void nextTick(() => field.value?.focus())
  }

  function stop(): void {
    globalThis.removeEventListener('keydown', onKey)
    globalThis.removeEventListener(NATIVE_SCAN_EVENT, onNativeScan)
    stopTimer()
  }

  return { typing, start, stop }
}
