// Registering, renewing and removing this workplace's print point; the
// outcome is kept in the print settings.
import { boundedText } from '../wire/textBounds'
import { getComputerName, getOrCreateDeviceId } from '../auth/deviceId'
import { saveWorkSettings } from '../settings/persistence'
import { useSettingsStore } from '../settings/settingsStore'
import { RefusalError, refusalReply } from '../realtime'
import { forgetPrinter, listRegisteredPrinters, registerPrinter } from './printPointRequests'
import {
  NO_PRINTER_CHOSEN_TEXT,
  REGISTER_UNEXPLAINED_TEXT,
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

// The debug console keeps what is logged: the answer's first lines are enough.
const logAnswer = (name: string, answer: Readonly<Record<string, unknown>>) =>
  console.log(`${TAG} ${name}.result:`, JSON.stringify(answer).slice(0, 2000))

/** The print point's id, kept in the settings: cut to an id's length. */
const idOf = (answer: Readonly<Record<string, unknown>>) => boundedText(answer.printerId, 'short')

/** Registers the chosen printer; null on success, else the text to show. */
export async function registerCurrentPrinter(comment: string): Promise<string | null> {
  const settings = useSettingsStore()
  const printerName = settings.print.printerName
  if (!printerName) return NO_PRINTER_CHOSEN_TEXT
  try {
    const answer = await registerPrinter(await payloadFor(printerName, comment))
    logAnswer('printerRegister', answer)
    const printerId = idOf(answer)
    if (!printerId) return REGISTER_UNEXPLAINED_TEXT
    settings.print.registered = { printerId, name: printerName, comment: comment.trim() }
    await saveWorkSettings()
    return null
  } catch (e) {
    if (e instanceof RefusalError) logAnswer('printerRegister', e.reply)
    return printerRegisterErrorText(e)
  }
}

/** Sends the registration again with the current printer, size, rotation and purpose; never throws. */
export async function refreshRegisteredFormat(): Promise<void> {
  const settings = useSettingsStore()
  const registered = settings.print.registered
  if (!registered) return
  const printerName = settings.print.printerName || registered.name
  try {
    // A refusal only keeps the registration as it is.
    const answer = await registerPrinter(await payloadFor(printerName, registered.comment)).catch(
      refusalReply,
    )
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
    await forgetPrinter(printerId)
  } catch (e) {
    failure = registryForgetErrorText(e)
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
      return registryForgetErrorText(e)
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
    logAnswer('printerList', answer)
    const printers = Array.isArray(answer.printers) ? (answer.printers as RegistryPrinter[]) : []
    return { printers, error: null }
  } catch (e) {
    if (e instanceof RefusalError) logAnswer('printerList', e.reply)
    return { printers: null, error: registryErrorText(e) }
  }
}
