// The account's marking options, the same for all its devices.
import { boundedText } from '../wire/textBounds'
import { command } from '../realtime'

export interface CzOptionsValues {
  writeOff: boolean
  checkMarks: boolean
  inn: string
  thumbprint: string
}

const trimmed = (value: unknown): string =>
  typeof value === 'string' ? boundedText(value.trim(), 'short') : ''

/** The account's options; without a certificate named by the account, this computer's choice. */
export async function loadCzSettings(localThumbprint: string | null): Promise<CzOptionsValues> {
  const reply = await command('czSettingsGet')
  return {
    writeOff: reply.writeOff === true,
    checkMarks: reply.checkMarks === true,
    inn: trimmed(reply.organizationInn),
    thumbprint: trimmed(reply.thumbprint) || (localThumbprint ?? ''),
  }
}

/** Saves the options; answers the service's warning when it gave one. */
export async function saveCzSettings(values: CzOptionsValues): Promise<{ warning: string | null }> {
  const reply = await command('czSettingsSave', {
    thumbprint: values.thumbprint,
    inn: values.inn.trim(),
    writeOff: values.writeOff,
    checkMarks: values.checkMarks,
  })
  return {
    warning:
      typeof reply.warning === 'string' && reply.warning !== ''
        ? boundedText(reply.warning, 'message')
        : null,
  }
}

/** The INN field as typed: empty is fine; otherwise 10 or 12 digits. */
export function innFieldError(text: string): string | null {
  const value = text.trim()
  if (value === '') return null
  if (!/^\d+$/.test(value)) return 'ИНН состоит только из цифр'
  if (value.length !== 10 && value.length !== 12)
    return 'В ИНН 10 цифр у организации или 12 у предпринимателя'
  return null
}
