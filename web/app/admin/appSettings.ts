// The account's app settings as the service holds them, and the texts for
// failures of the administration screens.
import { RefusalError, command, refusalText } from '../realtime'
import { plainObject, type FlatSettings } from './flatSettings'

export interface AppSettingsAnswer {
  settings: FlatSettings
  msConnected: boolean
}

export function readAppSettingsAnswer(answer: unknown): AppSettingsAnswer {
  const fields = plainObject(answer)
  return {
    settings: { ...plainObject(Object.hasOwn(fields, 'settings') ? fields.settings : undefined) },
    msConnected: Object.hasOwn(fields, 'msConnected') && fields.msConnected === true,
  }
}

export async function loadAppSettings(): Promise<AppSettingsAnswer> {
  return readAppSettingsAnswer(await command('appSettingsGet'))
}

/** Sends the whole merged object; the answer is what the service now holds. */
export async function saveAppSettings(settings: FlatSettings): Promise<AppSettingsAnswer> {
  return readAppSettingsAnswer(await command('appSettingsSave', { settings }))
}

const NO_ANSWER =
  'Нет ответа. Проверьте связь. Если она есть — сервер еще не обновлен, и эта настройка появится после его обновления.'

/** The text of any administration screen's failure. */
export function settingsErrorText(error: unknown): string {
  return error instanceof RefusalError ? refusalText(error.info) : NO_ANSWER
}

const APP_SETTINGS_REFUSALS: Readonly<Record<string, string>> = {
  'ms-not-connected': 'МойСклад не подключен — справочники недоступны.',
  'ms-rate-limited': 'МойСклад просит подождать: слишком много обращений. Повторите через минуту.',
  forbidden: 'Менять настройки аккаунта может только администратор.',
}

export function appSettingsErrorText(error: unknown): string {
  const code = error instanceof RefusalError ? error.info.code : ''
  return Object.hasOwn(APP_SETTINGS_REFUSALS, code) ? APP_SETTINGS_REFUSALS[code]! : settingsErrorText(error)
}
