// The wedge and manual fields and the native broadcast, turned into one
// stream of codes. The wedge keeps the focus so a hand scanner's keystrokes
// land in it, except while the screen pauses it or a dialog is open: then
// the keyboard and the focus belong to the dialog.
import { computed, nextTick, onBeforeUnmount, onMounted, ref, watch, type Ref } from 'vue'
import type { ScannerMode } from '../settings/model'
import { insideDialog, useDialogOpen } from './dialogWatch'
import { NATIVE_SCAN_EVENT, codeOfNativeEvent } from './nativeScan'
import { createScanAcceptor, type ScanSource } from './scanAcceptor'
import { createWedgeBuffer } from './wedgeBuffer'
import { classifyWedgeKey, isTextField, logWedge } from './wedgeKeys'

export const REFOCUS_DELAY_MS = 100

export interface ScannerInputOptions {
  mode: Ref<ScannerMode>
  paused: Ref<boolean>
  /** The wedge field in wedge mode, the manual field in manual mode. */
  field: Ref<HTMLInputElement | null>
  onScan: (code: string) => void
}

export function useScannerInput({ mode, paused, field, onScan }: ScannerInputOptions) {
  const dialogOpen = useDialogOpen()
  const held = computed(() => paused.value || dialogOpen.value)
  const accept = createScanAcceptor()
  const buffer = ref('')
  let refocusTimer: ReturnType<typeof setTimeout> | undefined

  function deliver(code: string, source: ScanSource) {
    if (code && accept(code, source)) onScan(code)
  }

  const wedge = createWedgeBuffer(buffer, (code) => {
    deliver(code, 'wedge')
    if (mode.value === 'wedge' && !held.value) field.value?.focus()
  })

  function focus() {
    const input = field.value
    // Keys taken while the focus was elsewhere stay the start of the code:
    // what is typed into the field from now on follows them.
    if (input && mode.value === 'wedge' && input.value !== buffer.value) input.value = buffer.value
    input?.focus()
  }

  function refocusLater() {
    clearTimeout(refocusTimer)
    refocusTimer = setTimeout(() => {
      if (mode.value !== 'wedge' || held.value || insideDialog(document.activeElement)) return
      focus()
    }, REFOCUS_DELAY_MS)
  }

  function onFieldInput(e: Event) {
    buffer.value = (e.target as HTMLInputElement).value
    if (mode.value !== 'wedge') return
    logWedge('input', buffer.value)
    wedge.schedule()
  }

  function onFieldKeydown(e: KeyboardEvent) {
    const kind = classifyWedgeKey(e)
    if (mode.value === 'manual') {
      if (kind === 'enter') wedge.take()
      return
    }
    logWedge('key', buffer.value, e)
    if (kind === 'enter') {
      e.preventDefault()
      logWedge('enter', buffer.value)
      wedge.take()
    } else if (kind === 'gs') {
      e.preventDefault()
      wedge.appendGroupSeparator()
    }
  }

  function onFieldBlur() {
    if (mode.value !== 'wedge' || held.value) return
    console.log('[scanner] wedge поле потеряло фокус')
    refocusLater()
  }

  // A scanner's keys that arrive while the focus is elsewhere (a button the
  // worker pressed, the page itself) still belong to the buffer.
  function onDocumentKeydown(e: KeyboardEvent) {
    if (mode.value !== 'wedge' || held.value) return
    if (e.target === field.value || isTextField(e.target)) return
    const kind = classifyWedgeKey(e)
    if (!kind) return
    logWedge('key outside', buffer.value, e)
    if (kind === 'enter') {
      e.preventDefault()
      wedge.schedule()
    } else if (kind === 'gs') {
      e.preventDefault()
      wedge.appendGroupSeparator()
    } else wedge.append(e.key)
  }

  function onNativeScan(e: Event) {
    const code = codeOfNativeEvent((e as CustomEvent).detail)
    if (!code) return
    if (held.value) {
      console.log('[scanner] native-scan во время диалога — пропускаем')
      return
    }
    deliver(code, 'native')
  }

  watch(held, (now) => {
    if (!now && mode.value === 'wedge') refocusLater()
  })
  watch(mode, () => {
    wedge.cancel()
    buffer.value = ''
    if (!held.value) void nextTick(focus)
  })

  onMounted(() => {
    document.addEventListener('keydown', onDocumentKeydown, true)
    window.addEventListener(NATIVE_SCAN_EVENT, onNativeScan)
    if (!held.value) focus()
  })
  onBeforeUnmount(() => {
    document.removeEventListener('keydown', onDocumentKeydown, true)
    window.removeEventListener(NATIVE_SCAN_EVENT, onNativeScan)
    wedge.cancel()
    clearTimeout(refocusTimer)
  })

  return { buffer, focus, onFieldInput, onFieldKeydown, onFieldBlur }
}
