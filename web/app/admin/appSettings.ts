// The account's app settings as the service holds them, and the texts for
// failures of the administration screens.
import { command, errorTextOf, type ErrorTexts } from '../realtime'
import { plainObject, type FlatSettings } from './flatSettings'

export interface AppSettingsAnswer {
  settings: FlatSettings
  msConnected: boolean
}

/**
 * The settings object is kept as it came and is never drawn: a save sends it
 * back whole, and a key this application does not read must reach the
 * service unchanged, so its texts are not cut here. Whatever the screens
 * show or edit of it is read through the bounded readers of flatSettings.
 */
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

/** What any administration screen says of a failure it has no texts of its own for. */
export const SETTINGS_ERROR_TEXTS: ErrorTexts = { unanswered: NO_ANSWER }

export function settingsErrorText(error: unknown): string {
  return errorTextOf(error, SETTINGS_ERROR_TEXTS)
}

const APP_SETTINGS_REFUSALS: Readonly<Record<string, string>> = {
  'ms-not-connected': 'МойСклад не подключен — справочники недоступны.',
  'ms-rate-limited': 'МойСклад просит подождать: слишком много обращений. Повторите через минуту.',
  forbidden: 'Менять настройки аккаунта может только администратор.',
}

export function appSettingsErrorText(error: unknown): string {
  return errorTextOf(error, { ...SETTINGS_ERROR_TEXTS, refusals: APP_SETTINGS_REFUSALS })
}
