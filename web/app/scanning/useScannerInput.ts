// The wedge and manual fields and the native broadcast, turned into one
// stream of codes. A scanner's keys are taken wherever the focus is (a
// button the worker pressed, the page itself, the field, a dialog that only
// shows), in every mode, except while the screen pauses the input or a
// dialog that asks is open: then the keyboard and the focus belong to the
// dialog, which refuses a scanned code itself.
//
// In both modes a scanner's code ends with its Enter, its Tab or its
// silence, as the one rule of whose keys these are tells; a hand's keys stay
// in the field until the hand's Enter, however slowly they come.
//
// The field the program focuses is read-only: a focused editable field
// makes the engine repaint its caret many times a second, which costs a
// core's tenth on a machine without a GPU. The field becomes editable only
// while the worker types into it by hand (manual mode, after a tap on it).
import { computed, nextTick, onBeforeUnmount, onMounted, ref, watch, type Ref } from 'vue'
import type { ScannerMode } from '../settings/model'
import { insideShell, invoke } from '../shell/invoke'
import { insideDialog, useDialogOpen } from './dialogWatch'
import { NATIVE_SCAN_EVENT, codeOfNativeEvent } from './nativeScan'
import { createScanAcceptor, type ScanSource } from './scanAcceptor'
import { createWedgeBuffer } from './wedgeBuffer'
import { classifyWedgeKey, isTextField } from '../keyboard/scannerKeys'
import { currentRun, stepOf } from '../keyboard/pageKeys'
import type { Verdict } from '../keyboard/scanBurst'
import { logWedge } from './wedgeKeys'

export const REFOCUS_DELAY_MS = 100
/** The window's answer once every key it had has reached the page. */
const KEYS_DELIVERED = 'keys_delivered'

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
  /** The worker has tapped the manual field to type into it by hand. */
  const handTyping = ref(false)
  let refocusTimer: ReturnType<typeof setTimeout> | undefined
  let unmounting = false
  /** What the rule made of the keys going on at their last key. */
  let runVerdict: Verdict | null = null

  function deliver(code: string, source: ScanSource) {
    if (code && accept(code, source)) onScan(code)
  }

  const wedge = createWedgeBuffer(
    buffer,
    (code) => {
      deliver(code, 'wedge')
      handTyping.value = false
      // Over a dialog that only shows, the focus stays in the dialog.
      if (mode.value !== 'camera' && !held.value && !insideDialog(document.activeElement)) focus()
    },
    {
      keysDelivered: insideShell() ? () => invoke(KEYS_DELIVERED) : undefined,
      // A run that may be a scanner's is a code; a hand's waits for its Enter.
      silenceEnds: () => runVerdict === 'scan' || runVerdict === 'unsure',
    },
  )

  function focus() {
    field.value?.focus()
  }

  function refocusLater() {
    clearTimeout(refocusTimer)
    refocusTimer = setTimeout(() => {
      if (mode.value === 'camera' || held.value || insideDialog(document.activeElement)) return
      focus()
    }, REFOCUS_DELAY_MS)
  }

  /** Only the manual field is ever editable, and only while typed into by hand. */
  function onFieldInput(e: Event) {
    buffer.value = (e.target as HTMLInputElement).value
  }

  function onFieldKeydown(e: KeyboardEvent) {
    if (e.defaultPrevented || !handTyping.value) return
    if (classifyWedgeKey(e) === 'enter') {
      e.preventDefault()
      wedge.take()
    }
  }

  function onFieldPointerdown() {
    if (mode.value === 'manual') handTyping.value = true
  }

  function onFieldBlur() {
    // Chromium blurs a focused field as it is taken out of the page, in the
    // middle of the framework's update of the view around it: what this read
    // then would subscribe that view to this component's state, and keep the
    // whole closed workplace (its document included) alive.
    if (unmounting) return
    handTyping.value = false
    if (mode.value !== 'wedge' || held.value) return
    console.log('[scanner] wedge поле потеряло фокус')
    refocusLater()
  }

  // Every key not aimed at a field the worker types into: the read-only
  // scanner field, a button the worker pressed, the page itself.
  function onDocumentKeydown(e: KeyboardEvent) {
    const step = stepOf(e)
    if (held.value || isTextField(e.target)) return
    const kind = e.key === 'Backspace' ? 'backspace' : classifyWedgeKey(e)
    if (!kind) return
    // The second Enter of a scanner that ends its codes with CR LF, or an
    // Enter held down: never the worker's press of the focused button.
    if (kind === 'enter' && step === 'spent') {
      e.preventDefault()
      return
    }
    // With nothing typed yet, Enter, Tab and Backspace are the worker's own
    // keys: they press the focused button or move the focus.
    if (kind !== 'char' && !buffer.value) return
    logWedge('key', buffer.value, e)
    e.preventDefault()
    wedge.strike(e.timeStamp)
    if (kind === 'enter') {
      logWedge('enter', buffer.value)
      // A scan's own Enter ends its code: nothing of it can follow, so
      // waiting for silence would only keep the worker waiting.
      if (step === 'scanEnd' || step === 'unsureEnd') wedge.take()
      else if (mode.value === 'wedge' && e.target !== field.value) wedge.enterLater()
      else wedge.take()
      runVerdict = null
      return
    }
    if (kind === 'backspace') buffer.value = buffer.value.slice(0, -1)
    else {
      if (kind === 'gs') wedge.appendGroupSeparator()
      else buffer.value += e.key
      wedge.schedule()
    }
    runVerdict = currentRun()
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
    // A question that opened in the middle of a code refuses it: the part
    // typed before it is no code to take later. What the worker types into
    // the manual field by hand stays.
    if (now && !handTyping.value) {
      wedge.cancel()
      buffer.value = ''
    } else if (!now && mode.value !== 'camera') refocusLater()
  })
  watch(mode, () => {
    wedge.cancel()
    buffer.value = ''
    handTyping.value = false
    if (!held.value) void nextTick(focus)
  })

  onMounted(() => {
    document.addEventListener('keydown', onDocumentKeydown, true)
    window.addEventListener(NATIVE_SCAN_EVENT, onNativeScan)
    if (!held.value) focus()
  })
  onBeforeUnmount(() => {
    unmounting = true
    document.removeEventListener('keydown', onDocumentKeydown, true)
    window.removeEventListener(NATIVE_SCAN_EVENT, onNativeScan)
    wedge.cancel()
    clearTimeout(refocusTimer)
  })

  return { buffer, handTyping, focus, onFieldInput, onFieldKeydown, onFieldPointerdown, onFieldBlur }
}
