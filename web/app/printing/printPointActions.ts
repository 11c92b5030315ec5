// Registering, renewing and removing this workplace's print point; the
// outcome is kept in the print settings.
import { getComputerName, getOrCreateDeviceId } from '../auth/deviceId'
import { saveWorkSettings } from '../settings/persistence'
import { useSettingsStore } from '../settings/settingsStore'
import { messageOf } from '../words/messageOf'
import { forgetPrinter, listRegisteredPrinters, registerPrinter } from './printPointRequests'
import {
  LIMIT_PER_POINT_TEXT,
  NO_PRINTER_CHOSEN_TEXT,
  REGISTRY_NOT_FOUND_TEXT,
  printerRegisterErrorText,
  printerRegistrationPayload,
  registryErrorText,
  registryForgetErrorText,
  type RegistryPrinter,
} from './printPoints'

const TAG = '[печать по команде]'

async function payloadFor(printerName: string, comment: string) {
  const settings = useSettingsStore().print
  return printerRegistrationPayload({
    printerName,
    comment,
    settings,
    deviceId: await getOrCreateDeviceId(),
    computerName: await getComputerName(),
  })
}

const idOf = (answer: Record<string, unknown>) =>
  typeof answer.printerId === 'string' || typeof answer.printerId === 'number' ? String(answer.printerId) : ''

/** Registers the chosen printer; null on success, else the text to show. */
export async function registerCurrentPrinter(comment: string): Promise<string | null> {
  const settings = useSettingsStore()
  const printerName = settings.print.printerName
  if (!printerName) return NO_PRINTER_CHOSEN_TEXT
  try {
    const answer = await registerPrinter(await payloadFor(printerName, comment))
    console.log(`${TAG} printerRegister.result:`, JSON.stringify(answer))
    const printerId = idOf(answer)
    if (answer.error || !printerId) {
      if (answer.errorCode === 'limit-printers-per-point') return LIMIT_PER_POINT_TEXT
      return printerRegisterErrorText(answer.error, answer.message)
    }
    settings.print.registered = { printerId, name: printerName, comment: comment.trim() }
    await saveWorkSettings()
    return null
  } catch (e) {
    return printerRegisterErrorText(messageOf(e))
  }
}

/** Sends the registration again with the current printer, size, rotation and purpose; never throws. */
export async function refreshRegisteredFormat(): Promise<void> {
  const settings = useSettingsStore()
  const registered = settings.print.registered
  if (!registered) return
  const printerName = settings.print.printerName || registered.name
  try {
    const answer = await registerPrinter(await payloadFor(printerName, registered.comment))
    const printerId = idOf(answer)
    if (printerId && !answer.error) {
      settings.print.registered = { comment: registered.comment, printerId, name: printerName }
      await saveWorkSettings()
    } else if (printerName !== registered.name) {
      console.warn(`${TAG} новое имя принтера сервер не принял:`, answer.error)
    }
  } catch (e) {
    console.warn(`${TAG} регистрация не обновилась:`, e)
  }
}

/** Removes an entry from the service's registry; null on success, else the text to show. */
export async function forgetRegistryPrinter(printerId: string): Promise<string | null> {
  let failure: string | null = null
  try {
    const answer = await forgetPrinter(printerId)
    if (answer.error) failure = registryForgetErrorText(answer.error, answer.message)
  } catch (e) {
    failure = registryForgetErrorText(messageOf(e))
  }
  const settings = useSettingsStore()
  if (
    (failure === null || failure === REGISTRY_NOT_FOUND_TEXT) &&
    settings.print.registered?.printerId === printerId
  ) {
    settings.print.registered = null
    try {
      await saveWorkSettings()
    } catch (e) {
      return registryForgetErrorText(messageOf(e))
    }
  }
  return failure
}

export async function forgetCurrentPrinter(): Promise<string | null> {
  const registered = useSettingsStore().print.registered
  return registered ? forgetRegistryPrinter(registered.printerId) : null
}

export async function fetchRegistry(): Promise<{ printers: RegistryPrinter[] | null; error: string | null }> {
  try {
    const answer = await listRegisteredPrinters()
    console.log(`${TAG} printerList.result:`, JSON.stringify(answer))
    if (answer.error) return { printers: null, error: registryErrorText(answer.error) }
    const printers = Array.isArray(answer.printers) ? (answer.printers as RegistryPrinter[]) : []
    return { printers, error: null }
  } catch (e) {
    return { printers: null, error: registryErrorText(messageOf(e)) }
  }
}
