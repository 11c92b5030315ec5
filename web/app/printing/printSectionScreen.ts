// The state behind the print section of the settings: the system's printers,
// the chosen printer's page size, the label settings and the check buttons.
// Every change goes straight into the print settings and is saved.
import { computed, reactive, ref } from 'vue'
import { serverBaseUrl } from '../auth/anonToken'
import { saveWorkSettings } from '../settings/persistence'
import { useSettingsStore } from '../settings/settingsStore'
import type { PrintPurpose } from '../settings/model'
import { messageOf } from '../words/messageOf'
import {
  checkLabelUrl,
  checkPrintEngine,
  getPageSize,
  getPrinters,
  printLabelFromUrl,
  printTestPage,
  renderTestPageUrl,
  setPageSize,
} from './gateway'
import { pausedQueue, waitingInQueueText } from './pausedQueue'
import { loadPrintCommands } from './printJobService'
import { printerPurposes } from './printPoints'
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
} from './printSettingsRules'
import type { PageSizeInfo, Printer } from './records'

export interface ResultLine {
  tone: 'ok' | 'error' | 'none'
  text: string
}

export const SENT_TEXT = 'Отправлено на печать'
export const NO_PRINTER_TEXT =
  'Принтер не выбран, а принтера по умолчанию в системе нет — печатать некуда. Выберите принтер в списке выше.'

const failure = (e: unknown): ResultLine => ({ tone: 'error', text: messageOf(e) })

/** What a job the queue took says: sent, or waiting in a paused queue until it is switched on. */
async function sentLine(printerName: string | null): Promise<ResultLine> {
  const sent: ResultLine = { tone: 'ok', text: SENT_TEXT }
  try {
    const paused = pausedQueue(await getPrinters(), printerName)
    return paused ? { tone: 'error', text: waitingInQueueText(paused) } : sent
  } catch {
    // Without the list the job is as sent as lp said.
    return sent
  }
}

/** The object URL itself: what follows "#" only tells the viewer how to show it. */
function releaseUrl(url: string | null): void {
  if (url) URL.revokeObjectURL(url.split('#')[0]!)
}

export function usePrintSectionScreen(hooks: { refreshRegistry: () => Promise<void> | void }) {
  const settings = useSettingsStore()
  const print = computed(() => settings.print)

  const printers = ref<Printer[]>([])
  const loadingPrinters = ref(false)
  const listError = ref<string | null>(null)
  const pageSize = ref<PageSizeInfo | null>(null)
  const sizeWritten = ref(false)
  const applyError = ref<string | null>(null)
  const applying = ref(false)
  const fields = ref({ width: '', height: '', offsetX: '', offsetY: '' })
  const previewUrl = ref<string | null>(null)
  const previewing = ref(false)
  const printingTest = ref(false)
  const testResult = ref<ResultLine | null>(null)
  const checking = ref(false)
  const checkResult = ref<ResultLine | null>(null)
  const link = ref('')
  const printingLink = ref(false)
  const linkResult = ref<ResultLine | null>(null)

  const chosenMissing = computed(() => {
    const name = print.value.printerName
    if (!name || loadingPrinters.value || listError.value !== null) return null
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

  function printerLine(name: string, isDefault: boolean, isOnline: boolean): string {
    const summary = profileSummary(print.value.profiles[name])
    const line = summary || (isDefault ? 'системный по умолчанию' : '')
    if (isOnline) return line
    return line ? `${line} · не в сети` : 'не в сети'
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
    loadingPrinters.value = true
    listError.value = null
    try {
      printers.value = await getPrinters()
    } catch (e) {
      printers.value = []
      listError.value = messageOf(e)
    } finally {
      loadingPrinters.value = false
    }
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
    listError.value = null
    sizeWritten.value = false
    applyError.value = null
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
    applying.value = true
    applyError.value = null
    try {
      pageSize.value = await setPageSize(name, print.value.widthMm, print.value.heightMm)
    } catch (e) {
      applyError.value = messageOf(e)
      await readPageSize()
    } finally {
      sizeWritten.value = true
      applying.value = false
    }
  }

  function closePreview() {
    releaseUrl(previewUrl.value)
    previewUrl.value = null
  }

  async function openPreview() {
    closePreview()
    previewing.value = true
    clearCheckAnswers()
    try {
      previewUrl.value = await renderTestPageUrl(labelFormatOf(settings.print))
    } catch (e) {
      testResult.value = failure(e)
    } finally {
      previewing.value = false
    }
  }

  /** The preview's own offset fields: saved like the calibration's, then the page drawn again. */
  async function previewOffsetsChanged() {
    offsetFieldsChanged()
    const old = previewUrl.value
    try {
      previewUrl.value = await renderTestPageUrl(labelFormatOf(settings.print))
      releaseUrl(old)
    } catch (e) {
      testResult.value = failure(e)
    }
  }

  /** The check block shows one answer: the newest. */
  function clearCheckAnswers() {
    testResult.value = null
    checkResult.value = null
  }

  async function printTest() {
    printingTest.value = true
    clearCheckAnswers()
    try {
      await printTestPage({ printerName: print.value.printerName, format: labelFormatOf(settings.print) })
      testResult.value = await sentLine(print.value.printerName)
    } catch (e) {
      testResult.value = failure(e)
    } finally {
      printingTest.value = false
    }
  }

  async function checkEngine() {
    checking.value = true
    clearCheckAnswers()
    try {
      if (!print.value.printerName && !(await getPrinters()).some((p) => p.isDefault)) {
        checkResult.value = { tone: 'error', text: NO_PRINTER_TEXT }
        return
      }
      checkResult.value = { tone: 'none', text: await checkPrintEngine(print.value.printerName) }
    } catch (e) {
      checkResult.value = failure(e)
    } finally {
      checking.value = false
    }
  }

  /** A pasted link is held to the same hosts as the service's print jobs. */
  async function printByLink() {
    const given = link.value.trim()
    if (!given) return
    printingLink.value = true
    linkResult.value = null
    try {
      const checked = checkLabelUrl(given, serverBaseUrl())
      if (checked.error !== undefined) throw new Error(checked.error)
      await printLabelFromUrl(checked.url, {
        printerName: print.value.printerName,
        format: labelFormatOf(settings.print),
        copies: 1,
      })
      linkResult.value = await sentLine(print.value.printerName)
    } catch (e) {
      linkResult.value = failure(e)
    } finally {
      printingLink.value = false
    }
  }

  return reactive({
    print,
    printers,
    loadingPrinters,
    listError,
    chosenMissing,
    systemPrinterNames,
    sizeText,
    purposeHint,
    currentPreset,
    printerLine,
    pageSize,
    advice,
    applying,
    applyError,
    fields,
    previewUrl,
    previewing,
    printingTest,
    testResult,
    checking,
    checkResult,
    link,
    printingLink,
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
