// The state behind the print-point blocks of the print section: the
// registration form, this workplace's status and the service's registry.
import { computed, reactive, ref } from 'vue'
import { useSocketStore, isDemoMode } from '../../realtime'
import { useSettingsStore } from '../../settings/settingsStore'
import { screenAction } from '../shared/screenAction'
import { messageOf } from '../../words/messageOf'
import { isDesktopApp } from '../../printing/desktop'
import { loadPrintCommands } from '../../printing/printJobService'
import {
  printPointFormError,
  registrationStatus,
  registryView,
  type RegistryPrinter,
} from '../../printing/printPoints'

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
  // The service's refusal of a registration is its answer, not a failure: it
  // stands in the registration's line all the same.
  const registration = screenAction(messageOf)
  const registryFetch = screenAction(messageOf)
  const removal = screenAction(messageOf)
  const removedRow = ref<string | null>(null)
  const registry = ref<RegistryPrinter[] | null>(null)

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
    await registryFetch.run(async () => {
      const { printers, error } = await (await loadPrintCommands()).fetchRegistry()
      if (printers) registry.value = printers
      if (error) registryFetch.error = error
    })
  }

  /** The refresh button: where the registry cannot be asked, the worker is told why. */
  async function refreshOnRequest(): Promise<void> {
    if (isDesktopApp() && !socket.isConnected) {
      registryFetch.error = isDemoMode() ? DEMO_NO_PRINTER_REGISTRY : REGISTRY_OFFLINE_TEXT
      return
    }
    await refreshRegistry()
  }

  async function register(): Promise<void> {
    if (formError.value) return
    await registration.run(async () => {
      const refusal = await (await loadPrintCommands()).registerCurrentPrinter(comment.value)
      if (refusal) registration.error = refusal
    })
    await refreshRegistry()
  }

  async function forget(): Promise<void> {
    await registration.run(async () => {
      const refusal = await (await loadPrintCommands()).forgetCurrentPrinter()
      if (refusal) registration.error = refusal
      else comment.value = ''
    })
    await refreshRegistry()
  }

  async function remove(printerId: string): Promise<void> {
    await removal.run(async () => {
      removedRow.value = printerId
      const refusal = await (await loadPrintCommands()).forgetRegistryPrinter(printerId)
      await refreshRegistry()
      if (refusal) registryFetch.error = refusal
      else registration.error = ''
    })
  }

  const isRemoving = (printerId: string) => removal.busy && removedRow.value === printerId

  return reactive({
    comment,
    registration,
    registered,
    status,
    formError,
    view,
    registryFetch,
    removal,
    isRemoving,
    refreshRegistry,
    refreshOnRequest,
    register,
    forget,
    remove,
  })
}
