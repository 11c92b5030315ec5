// Prints an Ozon label link through the printing gateway, on the shop's
// print point when this workplace registered it.
import { serverBaseUrl } from '../auth/anonToken'
import { checkLabelUrl, labelFetchErrorText, printLabelFromUrl } from '../printing/gateway'
import { messageOf } from '../words/messageOf'
import { saveWorkSettings } from '../settings/persistence'
import { useSettingsStore } from '../settings/settingsStore'
import { ozonPrintTarget } from './printTarget'

/** The most copies the host prints in one go. */
export const MAX_COPIES = 100

/** Null when printed, else the worker's text of what went wrong. */
export async function printOzonLabel(
  url: string,
  shopPrinterId?: string,
  copies = 1,
): Promise<string | null> {
  console.log('[Ozon] ссылка на этикетку:', url)
  const checked = checkLabelUrl(url, serverBaseUrl())
  if (checked.error !== undefined) {
    console.warn('[Ozon] ссылка на этикетку не годится:', checked.error)
    return checked.error
  }
  const settings = useSettingsStore()
  const target = ozonPrintTarget(shopPrinterId, settings.print)
  if (target.foreignPrinterId) {
    console.log(
      `[Ozon] принтер магазина ${target.foreignPrinterId} не зарегистрирован на этом компьютере — печатаем как обычно`,
    )
  }
  try {
    await printLabelFromUrl(checked.url, {
      printerName: target.printerName,
      format: target.format,
      ...(copies > 1 ? { copies: Math.min(copies, MAX_COPIES) } : {}),
    })
  } catch (e) {
    console.warn('[Ozon] печать этикетки:', e)
    return labelFetchErrorText(messageOf(e))
  }
  if (!settings.print.labelsPrinted) {
    settings.print.labelsPrinted = true
    // The label is on paper already; a settings file that could not be written changes nothing for it.
    await saveWorkSettings().catch((e: unknown) => console.warn('[Ozon] настройки не сохранились:', e))
  }
  return null
}
