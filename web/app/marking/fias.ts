// The place of activity: the FIAS code of the address where this computer
// stands, which the marking system needs for a withdrawal. It is checked
// against the chosen product groups and reported to the service with the
// device id on every save and every connection.
import { boundedText } from '../wire/textBounds'
import { getOrCreateDeviceId } from '../auth/deviceId'
import { command, refusalReply, type Reply } from '../realtime'
import { saveWorkSettings } from '../settings/persistence'
import { useSettingsStore } from '../settings/settingsStore'
import { productGroupLabel, productGroupsSummary } from './productGroups'
import { messageOf } from '../words/messageOf'

export interface CheckLine {
  ok: boolean
  message: string
}

export function isFiasId(text: string): boolean {
  return /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i.test(text.trim())
}

export function normalizeFias(text: string): string {
  return text.trim().toLowerCase()
}

export function placeOfActivityCheck(groups: readonly string[], fiasId: string | null): CheckLine {
  if (groups.length === 0) {
    return {
      ok: false,
      message: 'Товарная группа не выбрана — без нее Честный Знак не примет вывод из оборота',
    }
  }
  const code = (fiasId ?? '').trim()
  if (code === '') {
    return {
      ok: false,
      message: `Для группы «${productGroupLabel(groups[0]!)}» нужен код ФИАС — адрес места, где стоит этот компьютер. Возьмите его в личном кабинете Честного Знака`,
    }
  }
  if (isFiasId(code)) return { ok: true, message: `Готово: ${productGroupsSummary(groups)}, ФИАС ${code}` }
  return {
    ok: false,
    message:
      'Код ФИАС должен выглядеть так: 0c5b2444-70a0-4932-980c-b4dc0d3f02b5. Проверьте, не попал ли в поле адрес вместо кода',
  }
}

/** Reports a code to the service; a code that is not a UUID is never sent. */
export async function reportFias(fiasId: string): Promise<Reply | undefined> {
  const code = normalizeFias(fiasId)
  if (!isFiasId(code)) return undefined
  try {
    // A refusal is the service's verdict on the code, shown as it came.
    const answer = await command('reportWorkplace', {
      fiasId: code,
      deviceId: await getOrCreateDeviceId(),
    }).catch(refusalReply)
    console.log('[мод] передан код места деятельности:', JSON.stringify(answer))
    return answer
  } catch (e) {
    const message = messageOf(e)
    console.warn('[мод] код места деятельности не ушёл:', message)
    return { error: message }
  }
}

/** On every connection: the stored code goes to the service again; the outcome is only logged. */
export function syncFias(): void {
  const { fiasId } = useSettingsStore().crypto
  if (fiasId) void reportFias(fiasId)
}

export function fiasReportText(answer: Reply | undefined, sent: string): CheckLine | undefined {
  if (!answer) return undefined
  if (answer.error !== undefined && answer.error !== null && answer.error !== '') {
    return { ok: false, message: `Сервер не принял код: ${boundedText(answer.error, 'message')}` }
  }
  if (typeof answer.fiasId === 'string' && answer.fiasId !== '' && answer.fiasId !== sent) {
    return {
      ok: true,
      message:
        'Код передан, но вывод пойдет по адресу из настроек организации — он главнее кода с устройства',
    }
  }
  return { ok: true, message: 'Код передан на сервер' }
}

/**
 * Saves what was typed into the FIAS field: the normalised text is what the
 * field shows and what is stored; a code that is not a UUID stays stored but
 * is not reported.
 */
export async function saveFiasInput(
  input: string,
): Promise<{ value: string; report: CheckLine | undefined }> {
  const value = normalizeFias(input)
  useSettingsStore().crypto.fiasId = value === '' ? null : value
  await saveWorkSettings()
  if (value === '') return { value, report: undefined }
  return { value, report: fiasReportText(await reportFias(value), value) }
}
