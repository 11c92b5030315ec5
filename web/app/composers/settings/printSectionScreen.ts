// The state behind the print section of the settings: the system's printers,
// the chosen printer's page size, the label settings and the check buttons.
// Every change goes straight into the print settings and is saved.
import { computed, reactive, ref } from 'vue'
import { serverBaseUrl } from '../../auth/anonToken'
import { saveWorkSettings } from '../../settings/persistence'
import { useSettingsStore } from '../../settings/settingsStore'
import type { PrintPurpose } from '../../settings/model'
import { screenAction, type ScreenAction } from '../shared/screenAction'
import { messageOf } from '../../words/messageOf'
import {
  checkLabelUrl,
  checkPrintEngine,
  getPageSize,
  getPrinters,
  printLabelFromUrl,
  printTestPage,
  renderTestPageUrl,
  setPageSize,
} from '../../printing/gateway'
import { pausedQueue, waitingInQueueText } from '../../printing/pausedQueue'
import { printerMark, wordsInPrintSection } from '../../printing/printerState'
import { loadPrintCommands } from '../../printing/printJobService'
import { printerPurposes } from '../../printing/printPoints'
import {
  DEFAULT_HEIGHT_MM,
  DEFAULT_WIDTH_MM,
  clampSize,
  currentSizeText,
  labelFormatOf,
  labelPresets,
  nextRotation,
  normalizeOffset,
  pageSizeAdvice,
  profileSummary,
  storeProfile,
  switchPrinterProfile,
} from '../../printing/printSettingsRules'
import type { PageSizeInfo, Printer } from '../../printing/records'

export interface ResultLine {
  tone: 'ok' | 'error' | 'none'
  text: string
}

export const SENT_TEXT = 'Отправлено на печать'
export const NO_PRINTER_TEXT =
  'Принтер не выбран, а принтера по умолчанию в системе нет — печатать некуда. Выберите принтер в списке выше.'

/**
 * A job the queue took is sent, or waits in a paused queue until it is switched on. The wait is told
 * as a failure is: thrown, so that the line and the button change together and the answer brought into
 * view stays there.
 */
async function sentText(printerName: string | null): Promise<string> {
  let paused: string | null = null
  try {
    paused = pausedQueue(await getPrinters(), printerName)
  } catch {
    // Without the list the job is as sent as lp said.
  }
  if (paused) throw new Error(waitingInQueueText(paused))
  return SENT_TEXT
}

/** An action's line: its failure, or what it answered in the tone the screen gives its answers. */
function lineOf(action: ScreenAction, answerTone: ResultLine['tone']): ResultLine | null {
  if (action.error) return { tone: 'error', text: action.error }
  return action.done ? { tone: answerTone, text: action.done } : null
}

/** The object URL itself: what follows "#" only tells the viewer how to show it. */
function releaseUrl(url: string | null): void {
  if (url) URL.revokeObjectURL(url.split('#')[0]!)
}

export function usePrintSectionScreen(hooks: { refreshRegistry: () => Promise<void> | void }) {
  const settings = useSettingsStore()
  const print = computed(() => settings.print)

  const printers = ref<Printer[]>([])
  const printerList = screenAction(messageOf)
  const pageSize = ref<PageSizeInfo | null>(null)
  const sizeWritten = ref(false)
  const sizeApply = screenAction(messageOf)
  const fields = ref({ width: '', height: '', offsetX: '', offsetY: '' })
  const previewUrl = ref<string | null>(null)
  const preview = screenAction(messageOf)
  // The host's words about a printer are read here, inside the section they would send the worker to.
  const hostWords = (e: unknown) => wordsInPrintSection(messageOf(e))
  const testPrint = screenAction(hostWords)
  const check = screenAction(hostWords)
  const link = ref('')
  const linkPrint = screenAction(hostWords)

  // The check block shows one answer, the newest: a failed preview's stands where the test print's does.
  const testResult = computed(() => lineOf(preview, 'ok') ?? lineOf(testPrint, 'ok'))
  const checkResult = computed(() => lineOf(check, 'none'))
  const linkResult = computed(() => lineOf(linkPrint, 'ok'))

  const chosenMissing = computed(() => {
    const name = print.value.printerName
    if (!name || printerList.busy || printerList.error) return null
    return printers.value.some((p) => p.name === name) ? null : name
  })
  const advice = computed(() =>
    print.value.printerName && pageSize.value
      ? pageSizeAdvice(pageSize.value, print.value, sizeWritten.value)
      : null,
  )
  const systemPrinterNames = computed(() => printers.value.map((p) => p.name))
  const sizeText = computed(() => currentSizeText(print.value))
  const purposeHint = computed(() => printerPurposes.find((p) => p.value === print.value.purpose)?.hint ?? '')
  const currentPreset = computed(
    () =>
      labelPresets.find(
        (p) =>
          Math.round(p.widthMm) === Math.round(print.value.widthMm) &&
          Math.round(p.heightMm) === Math.round(print.value.heightMm),
      )?.label ?? null,
  )

  function printerLine(printer: Printer): string {
    const summary = profileSummary(print.value.profiles[printer.name])
    const line = summary || (printer.isDefault ? 'системный по умолчанию' : '')
    const mark = printerMark(printer)
    if (!mark) return line
    return line ? `${line} · ${mark}` : mark
  }

  function fillFields() {
    const p = print.value
    fields.value = {
      width: String(p.widthMm),
      height: String(p.heightMm),
      offsetX: String(p.offsetXMm),
      offsetY: String(p.offsetYMm),
    }
  }

  /** Keeps the chosen printer's profile and saves. */
  function saveLabelSettings() {
    const p = settings.print
    p.profiles = storeProfile(p.profiles, p.printerName, p)
    void saveWorkSettings()
  }

  async function readPageSize() {
    const name = print.value.printerName
    pageSize.value = null
    if (!name) return
    try {
      const info = await getPageSize(name)
      if (print.value.printerName === name) pageSize.value = info
    } catch {
      // A size that cannot be read leaves the advice empty.
    }
  }

  async function loadPrinters() {
    await printerList.run(async () => {
      try {
        printers.value = await getPrinters()
      } catch (e) {
        printers.value = []
        throw e
      }
    })
  }

  async function open() {
    fillFields()
    await loadPrinters()
    await readPageSize()
  }

  async function renewRegistration() {
    if (!settings.print.registered || !settings.print.printerName) return
    await (await loadPrintCommands()).refreshRegisteredFormat()
    await hooks.refreshRegistry()
  }

  async function choosePrinter(name: string | null) {
    const p = settings.print
    const switched = switchPrinterProfile(p, p.profiles, p.printerName, name)
    settings.print = switched.print
    fillFields()
    printerList.error = ''
    sizeWritten.value = false
    sizeApply.error = ''
    void saveWorkSettings()
    const reading = readPageSize()
    await renewRegistration().catch((e) => console.warn('[печать] регистрация не обновилась:', e))
    await reading
  }

  function setSize(widthMm: number, heightMm: number) {
    // What the driver did with the last written size says nothing of a new one.
    if (widthMm !== settings.print.widthMm || heightMm !== settings.print.heightMm) sizeWritten.value = false
    settings.print.widthMm = widthMm
    settings.print.heightMm = heightMm
    fields.value.width = String(widthMm)
    fields.value.height = String(heightMm)
    saveLabelSettings()
    void readPageSize()
  }

  function choosePreset(label: string) {
    const preset = labelPresets.find((p) => p.label === label)
    if (preset) setSize(preset.widthMm, preset.heightMm)
  }

  function sizeFieldsChanged() {
    setSize(
      clampSize(fields.value.width, DEFAULT_WIDTH_MM),
      clampSize(fields.value.height, DEFAULT_HEIGHT_MM),
    )
  }

  function offsetFieldsChanged() {
    const x = normalizeOffset(fields.value.offsetX)
    const y = normalizeOffset(fields.value.offsetY)
    settings.print.offsetXMm = x
    settings.print.offsetYMm = y
    fields.value.offsetX = String(x)
    fields.value.offsetY = String(y)
    saveLabelSettings()
  }

  async function choosePurpose(purpose: PrintPurpose) {
    if (purpose === settings.print.purpose) return
    settings.print.purpose = purpose
    saveLabelSettings()
    await renewRegistration().catch((e) => console.warn('[печать] регистрация не обновилась:', e))
  }

  function rotate() {
    settings.print.rotation = nextRotation(settings.print.rotation)
    saveLabelSettings()
  }

  function toggleOzonAutoPrint() {
    settings.print.ozonAutoPrint = !settings.print.ozonAutoPrint
    void saveWorkSettings()
  }

  async function applyPageSize() {
    const name = print.value.printerName
    if (!name) return
    await sizeApply.run(async () => {
      try {
        pageSize.value = await setPageSize(name, print.value.widthMm, print.value.heightMm)
        sizeWritten.value = true
      } catch (e) {
        sizeWritten.value = true
        await readPageSize()
        throw e
      }
    })
  }

  function closePreview() {
    releaseUrl(previewUrl.value)
    previewUrl.value = null
  }

  async function openPreview() {
    closePreview()
    clearCheckAnswers()
    await preview.run(async () => {
      previewUrl.value = await renderTestPageUrl(labelFormatOf(settings.print))
    })
  }

  /** The preview's own offset fields: saved like the calibration's, then the page drawn again. */
  async function previewOffsetsChanged() {
    offsetFieldsChanged()
    const old = previewUrl.value
    try {
      previewUrl.value = await renderTestPageUrl(labelFormatOf(settings.print))
      releaseUrl(old)
    } catch (e) {
      preview.error = messageOf(e)
    }
  }

  function clearCheckAnswers() {
    for (const action of [preview, testPrint, check]) {
      action.error = ''
      action.done = ''
    }
  }

  async function printTest() {
    clearCheckAnswers()
    await testPrint.run(async () => {
      await printTestPage({ printerName: print.value.printerName, format: labelFormatOf(settings.print) })
      return sentText(print.value.printerName)
    })
  }

  async function checkEngine() {
    clearCheckAnswers()
    await check.run(async () => {
      if (!print.value.printerName && !(await getPrinters()).some((p) => p.isDefault))
        throw new Error(NO_PRINTER_TEXT)
      return wordsInPrintSection(await checkPrintEngine(print.value.printerName))
    })
  }

  /** A pasted link is held to the same hosts as the service's print jobs. */
  async function printByLink() {
    const given = link.value.trim()
    if (!given) return
    await linkPrint.run(async () => {
      const checked = checkLabelUrl(given, serverBaseUrl())
      if (checked.error !== undefined) throw new Error(checked.error)
      await printLabelFromUrl(checked.url, {
        printerName: print.value.printerName,
        format: labelFormatOf(settings.print),
        copies: 1,
      })
      return sentText(print.value.printerName)
    })
  }

  return reactive({
    print,
    printers,
    printerList,
    chosenMissing,
    systemPrinterNames,
    sizeText,
    purposeHint,
    currentPreset,
    printerLine,
    pageSize,
    advice,
    sizeApply,
    fields,
    previewUrl,
    preview,
    testPrint,
    testResult,
    check,
    checkResult,
    link,
    linkPrint,
    linkResult,
    open,
    loadPrinters,
    choosePrinter,
    setSize,
    choosePreset,
    sizeFieldsChanged,
    offsetFieldsChanged,
    choosePurpose,
    rotate,
    toggleOzonAutoPrint,
    applyPageSize,
    openPreview,
    closePreview,
    previewOffsetsChanged,
    printTest,
    checkEngine,
    printByLink,
  })
}
