// Withdrawal of marking codes from circulation on a distance sale: the
// question to the worker before a shipment is finished, what the answer adds
// to the finished document, and the texts that explain afterwards what the
// service did with the last document.
import type { DeviceFeatures, FeaturesState } from '../auth/capabilities'
import { pluralRu } from '../words/plural'

export type NoteLevel = 'ok' | 'warning'

export interface LevelledText {
  level: NoteLevel
  text: string
}

export interface WithdrawQuestion {
  title: string
  text: string
  note?: string
  confirm: string
  decline: string
}

export interface WithdrawCounts {
  /** Marking codes scanned. */
  marks: number
  /** Codes that failed the marking check. */
  bad: number
  /** Their messages. */
  badReasons: readonly string[]
}

/** The service's task for the worker (czWithdrawAsk.push). */
export interface WithdrawAsk {
  taskId: string
  question?: string
  message?: string
  documentId?: string
  documentNumber?: string
}

/** The service's word on how a task ended (czWithdrawNotice.push). */
export interface WithdrawNotice {
  taskId: string
  state: string
  message?: string
  documentId?: string
}

export interface WithdrawOutcome {
  at: number
  number: string
  queued?: unknown
  note?: string
  type?: string
  marks?: number
  answer?: boolean | null
  sent?: boolean
}

export interface StoredWithdrawNotice extends WithdrawNotice {
  at: number
  number: string | null
}

const TYPE_NAMES: Readonly<Record<string, string>> = {
  shipment: 'отгрузка',
  order: 'заказ покупателя',
  receiving: 'приемка',
  transfer: 'перемещение',
  customer_return: 'возврат покупателя',
}

export function documentTypeName(type: string): string {
  return Object.hasOwn(TYPE_NAMES, type) ? TYPE_NAMES[type]! : 'документ другого вида'
}

/** "код", "кода" or "кодов" for a number. */
export function codeWord(n: number): string {
  return pluralRu(n, ['код', 'кода', 'кодов'])
}

function willBeWithdrawn(n: number): string {
  return n === 1 ? 'будет выведен' : 'будут выведены'
}

/** The failed messages without "Код ", equal ones counted, the most frequent first. */
function failedList(reasons: readonly string[]): string {
  const counts = new Map<string, number>()
  for (const reason of reasons) {
    const message = reason.replace(/^Код /, '')
    counts.set(message, (counts.get(message) ?? 0) + 1)
  }
  // Sorting is stable, so equal counts keep the order of first appearance.
  return [...counts]
    .sort((a, b) => b[1] - a[1])
    .map(([message, count]) => (count > 1 ? `${message} — ${count}` : message))
    .join(', ')
}

function failedNote(counts: WithdrawCounts): string | undefined {
  if (counts.bad <= 0) return undefined
  const head = `${counts.bad} ${codeWord(counts.bad)} выводить не будем`
  if (counts.badReasons.length === 0) return `${head}: проверка Честного Знака их не пропустила.`
  return `${head}: ${failedList(counts.badReasons)}.`
}

export function withdrawAskBeforeFinish(
  features: DeviceFeatures,
  counts: WithdrawCounts,
  type?: string,
): WithdrawQuestion | null {
  if (!features.withdrawOnRetail || !features.askBeforeWithdraw) return null
  if (counts.marks < 1 || (type && type !== 'shipment')) return null
  const left = Math.max(0, counts.marks - counts.bad)
  const question: WithdrawQuestion = {
    title: 'Вывести коды из оборота?',
    text: `Покупатель — физическое лицо: ${left} ${codeWord(left)} ${willBeWithdrawn(left)} из оборота как дистанционная продажа.`,
    confirm: 'Вывести',
    decline: 'Не выводить',
  }
  const note = failedNote(counts)
  if (note) question.note = note
  return question
}

/** What the finished document carries for the worker's answer; nothing when not asked. */
export function withdrawPayload(answer: boolean | null): { withdraw?: boolean } {
  return answer === null ? {} : { withdraw: answer }
}

function messagePart(message: string | undefined): string {
  const text = message?.trim() ?? ''
  if (!text) return ''
  return ` ${text}${text.endsWith('.') ? '' : '.'}`
}

export function withdrawNoticeText(notice: WithdrawNotice, number: string | null): LevelledText {
  const prefix = number ? `Документ №${number}: ` : ''
  const part = messagePart(notice.message)
  switch (notice.state) {
    case 'skipped':
      return { level: 'ok', text: `${prefix}коды из оборота не выводились.${part}`.trim() }
    case 'expired':
      return {
        level: 'warning',
        text: `${prefix}вопрос про вывод кодов остался без ответа сутки, и задача закрыта. Коды остались в обороте — если вывести их все-таки нужно, скажите поддержке.`,
      }
    case 'failed':
      return {
        level: 'warning',
        text: `${prefix}вывести коды из оборота не удалось.${part} Сервер сделал все попытки сам — дальше нужна поддержка.`,
      }
    default:
      return { level: 'warning', text: `${prefix}сервер закрыл задачу на вывод кодов.${part}`.trim() }
  }
}

export function withdrawOutcomeNotice(outcome: WithdrawOutcome | null): LevelledText | null {
  if (!outcome) return null
  const d = `Документ №${outcome.number}`
  const warning = (text: string): LevelledText => ({ level: 'warning', text })
  if (outcome.sent === false)
    return warning(`${d} ждет связи в очереди отправки. Вывод кодов начнется, когда документ уйдет.`)
  if (outcome.marks === 0)
    return warning(
      `${d}: кодов маркировки в нем не было — выводить нечего. Вывод из оборота делается по отсканированным кодам, а не по товарам.`,
    )
  if (outcome.type !== undefined && outcome.type !== 'shipment')
    return warning(
      `${d} — это ${documentTypeName(outcome.type)}. Коды из оборота выводятся только по отгрузке: по другим документам вывода не бывает, и это не поломка.`,
    )
  if (outcome.answer === false)
    return warning(`${d}: сборщик ответил «не выводить» — коды остались в обороте.`)
  if (outcome.queued === undefined && !outcome.note && outcome.marks !== undefined)
    return warning(
      `${d}: коды ушли на сервер (${outcome.marks}), но про вывод из оборота сервер не ответил ничего. Наша половина сделана — покажите эту строку поддержке.`,
    )
  if (outcome.queued === true)
    return {
      level: 'ok',
      text: `${d}: коды приняты на вывод из оборота. Дальше работает сервер — подпись и ответ Честного Знака приходят минутами позже.`,
    }
  if (outcome.note) return warning(`${d}: коды из оборота не выводились — ${outcome.note}.`)
  return warning(`${d}: коды из оборота не выводились, причину сервер не назвал.`)
}

export function withdrawWaitText(given: {
  queuedAt: number | null | undefined
  lastDocumentSignAt: number | null | undefined
  now: number
}): string | null {
  const { queuedAt, lastDocumentSignAt, now } = given
  if (queuedAt === null || queuedAt === undefined) return null
  if (typeof lastDocumentSignAt === 'number' && lastDocumentSignAt >= queuedAt)
    return 'Документ подписан этим компьютером — дальше ответ Честного Знака идет через сервер.'
  const minutes = Math.max(0, Math.round((now - queuedAt) / 60_000))
  if (minutes < 5)
    return `Подписать документ сервер пока не просил (прошло ${minutes} мин.) — первые минуты это нормально.`
  return `Прошло ${minutes} мин., а подписать документ сервер так и не попросил — без подписи вывод из оборота не начнется. Со стороны этого компьютера все готово: покажите эту строку поддержке.`
}

export function withdrawSettingStatus(features: DeviceFeatures, state: FeaturesState): LevelledText {
  if (features.withdrawOnRetail) {
    const asking = features.askBeforeWithdraw
      ? 'Включен. Перед завершением документа спросим сборщика, выводить ли коды.'
      : 'Включен. Сборщика не спрашиваем — так настроено в кабинете.'
    return {
      level: 'ok',
      text: `${asking} Выводит коды сервер: пока в журнале подписей ниже нет записи «подписан документ», вывод не начинался.`,
    }
  }
  if (!state.received)
    return {
      level: 'warning',
      text: 'Сервер не прислал настроек вывода при подключении — ни включенных, ни выключенных. Галочка в кабинете тут не поможет: настройки должен отдавать сам сервер. Нажмите «Проверить еще раз», а если ничего не изменится — покажите эту строку поддержке.',
    }
  return {
    level: 'warning',
    text: 'Работа с Честным Знаком на этой организации не подключена. Подключили — нажмите «Проверить еще раз».',
  }
}
