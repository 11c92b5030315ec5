// The state behind the print-point blocks of the print section: the
// registration form, this workplace's status and the service's registry.
import { computed, reactive, ref } from 'vue'
import { useSocketStore, isDemoMode } from '../realtime'
import { useSettingsStore } from '../settings/settingsStore'
import { isDesktopApp } from './desktop'
import { loadPrintCommands } from './printJobService'
import { printPointFormError, registrationStatus, registryView, type RegistryPrinter } from './printPoints'

const DEMO_NO_PRINTER_REGISTRY =
  'В демо-режиме список принтеров МоегоСклада не запрашивается: его хранит сервер, а демо с сервером не связано.'

export const REGISTRY_OFFLINE_TEXT =
  'Нет связи с сервером — список принтеров из МоегоСклада сейчас не получить. Попробуйте, когда связь вернется.'

/** systemPrinters: the names of the printers the host lists now. */
export function usePrintPointBlocksScreen(
  systemPrinters: () => readonly string[],
  now: () => number = Date.now,
) {
  const settings = useSettingsStore()
  const socket = useSocketStore()
  const comment = ref('')
  const busy = ref(false)
  const message = ref<string | null>(null)
  const registry = ref<RegistryPrinter[] | null>(null)
  const registryError = ref<string | null>(null)
  const fetching = ref(false)
  const removing = ref<string | null>(null)

  const registered = computed(() => settings.print.registered)
  const status = computed(() => registrationStatus(registered.value, systemPrinters()))
  const formError = computed(() =>
    printPointFormError({
      printingAvailable: isDesktopApp(),
      demo: isDemoMode(),
      connected: socket.isConnected,
      printerName: settings.print.printerName,
      comment: comment.value,
    }),
  )
  const view = computed(() => (registry.value ? registryView(registry.value, registered.value, now()) : null))

  /** Only inside the application shell and while connected; otherwise nothing happens. */
  async function refreshRegistry(): Promise<void> {
    if (!isDesktopApp() || !socket.isConnected) return
    fetching.value = true
    try {
      const { printers, error } = await (await loadPrintCommands()).fetchRegistry()
      if (printers) registry.value = printers
      registryError.value = error
    } finally {
      fetching.value = false
    }
  }

  /** The refresh button: where the registry cannot be asked, the worker is told why. */
  async function refreshOnRequest(): Promise<void> {
    if (isDesktopApp() && !socket.isConnected) {
      registryError.value = isDemoMode() ? DEMO_NO_PRINTER_REGISTRY : REGISTRY_OFFLINE_TEXT
      return
    }
    await refreshRegistry()
  }

  async function register(): Promise<void> {
    if (formError.value) return
    busy.value = true
    try {
      message.value = await (await loadPrintCommands()).registerCurrentPrinter(comment.value)
    } finally {
      busy.value = false
    }
    await refreshRegistry()
  }

  async function forget(): Promise<void> {
    busy.value = true
    try {
      message.value = await (await loadPrintCommands()).forgetCurrentPrinter()
      if (message.value === null) comment.value = ''
    } finally {
      busy.value = false
    }
    await refreshRegistry()
  }

  async function remove(printerId: string): Promise<void> {
    registryError.value = null
    removing.value = printerId
    try {
      const text = await (await loadPrintCommands()).forgetRegistryPrinter(printerId)
      await refreshRegistry()
      if (text) registryError.value = text
      else message.value = null
    } finally {
      removing.value = null
    }
  }

  return reactive({
    comment,
    busy,
    message,
    registered,
    status,
    formError,
    view,
    registryError,
    fetching,
    removing,
    refreshRegistry,
    refreshOnRequest,
    register,
    forget,
    remove,
  })
}
