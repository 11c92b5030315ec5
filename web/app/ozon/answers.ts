// What the worker is told about the service's Ozon answers: label refusals,
// shipping answers and product-label problems, and the decisions taken on a
// finished or opened document.
import type { OzonPosting, Tone } from './postings'
import { looksLikePosting } from './postings'
import { TEXT_LIMITS, cutText } from '../wire/textBounds'

export type OzonAnswer = Record<string, unknown>

const LABEL_NOT_READY = 'label-not-ready'

/** The service's words, trimmed and cut to a message's length before anything else reads them. */
const textOf = (v: unknown): string => (typeof v === 'string' ? cutText(v.trim(), TEXT_LIMITS.message) : '')

/** The text trimmed, without one final "." or ";" and the blanks before it. */
function withoutFinalStop(text: string): string {
  const trimmed = text.trim()
  return /[.;]$/.test(trimmed) ? trimmed.slice(0, -1).trimEnd() : trimmed
}

/** Each text trimmed of its final "." or ";", blanks and repeats dropped, joined with ". ". */
export function answerWords(texts: readonly unknown[]): string {
  const words: string[] = []
  for (const t of texts) {
    const word = withoutFinalStop(textOf(t))
    if (word && !words.includes(word)) words.push(word)
  }
  return words.join('. ')
}

/** The error (only beside an errorCode) and the message of an answer, as words. */
function refusalWords(answer: OzonAnswer): string {
  return answerWords(answer.errorCode ? [answer.error, answer.message] : [answer.message])
}

export function isLabelNotReady(answer: OzonAnswer | null | undefined): boolean {
  return answer?.errorCode === LABEL_NOT_READY
}

export function labelRefusalText(answer: OzonAnswer): string {
  const code = textOf(answer.errorCode) || textOf(answer.error)
  const words = refusalWords(answer)
  if (code === 'ozon-error') {
    if (!words) return 'Ozon ответил ошибкой. Попробуйте через минуту'
    return words.includes('не отдал этикетку') ? words : `Ozon не отдал этикетку: ${words}`
  }
  if (words) return words
  switch (code) {
    case 'no-integration':
      return 'Магазин Ozon не подключен — подключите его в личном кабинете, раздел «Маркетплейсы»'
    case 'not-ozon':
    case 'posting-not-found':
      return 'Ozon не знает такого отправления. Если заказ уже уехал, этикетку печатать поздно; если магазин подключили только что — обновите список отгрузок'
    case 'pending-timeout':
      return 'Ozon не приготовил этикетку за минуту. Попробуйте еще раз'
    case 'settings-error':
      return 'Магазин Ozon подключен с ошибкой — проверьте ключи в личном кабинете, раздел «Маркетплейсы»'
    case 'bad-request':
      return 'Сервер не принял запрос этикетки. Попробуйте еще раз, а если повторится — скажите поддержке'
  }
  if (/[\s\u0400-\u04ff]/.test(code)) return code
  return `Этикетку напечатать не удалось. Сервер ответил «${code}» — этого ответа приложение пока не знает, покажите код поддержке`
}

export function labelAnswerNote(answer: OzonAnswer): Tone {
  if (answer.error || answer.errorCode) return { tone: 'error', text: labelRefusalText(answer) }
  if (typeof answer.labelUrl === 'string' && answer.labelUrl) {
    return { tone: 'ok', text: 'Этикетка отправлена на принтер' }
  }
  if (answer.pending) {
    return { tone: 'warning', text: 'Ozon еще готовит этикетку — напечатаем, как будет готова' }
  }
  return { tone: 'warning', text: 'Этикетки пока нет — попробуйте через минуту' }
}

export const LABEL_STILL_NOT_READY: Tone = {
  tone: 'warning',
  text: 'Ozon еще не подготовил этикетку — нажмите печать через минуту',
}

export function shipAnswer(answer: OzonAnswer | null | undefined): { shipped: boolean; text: string } {
  if (!answer) return { shipped: false, text: 'Сервер не ответил' }
  const code = textOf(answer.errorCode)
  if (!code && !answer.error) return { shipped: true, text: '' }
  // The posting had already moved on.
  if (code === 'wrong-status') return { shipped: true, text: '' }
  const words = refusalWords(answer) || (code ? '' : textOf(answer.error))
  if (words) return { shipped: false, text: words }
  switch (code) {
    case 'no-integration':
      return { shipped: false, text: 'Подключите магазин Ozon в настройках' }
    case 'bad-request':
      return { shipped: false, text: 'Не удалось передать отправление: некорректный запрос' }
    case 'settings-error':
      return {
        shipped: false,
        text: 'Не удалось передать отправление: ошибка настроек. Попробуйте позже',
      }
    case 'ozon-error':
      return { shipped: false, text: 'Ozon не принял отправление. Попробуйте еще раз' }
    default:
      return { shipped: false, text: 'Не удалось передать отправление в Ozon' }
  }
}

/** Why a product label cannot be printed, or null when its link may be printed. */
export function productLabelProblem(answer: OzonAnswer | null | undefined, name: string): string | null {
  if (!answer) return `Сервер не ответил по товару «${name}»`
  const hasUrl = typeof answer.labelUrl === 'string' && answer.labelUrl !== ''
  if (hasUrl && !answer.errorCode) return null
  if (answer.errorCode === 'no-barcode') return `У товара «${name}» в Ozon нет штрихкода`
  if (answer.errorCode === 'product-not-found') return `Товар «${name}» не найден в Ozon`
  const words = refusalWords(answer)
  if (words) return `Товар «${name}»: ${words}`
  if (hasUrl) return null
  return `Не удалось получить этикетку товара «${name}»`
}

export type CompletionAction = 'none' | 'unavailable' | 'off' | 'print' | 'request'

export function completionLabelAction(
  posting: OzonPosting | null,
  { inShell, autoPrint }: { inShell: boolean; autoPrint: boolean },
): { action: CompletionAction; note: string } {
  if (!posting) return { action: 'none', note: '' }
  const number = posting.postingNumber
  if (!inShell) {
    return {
      action: 'unavailable',
      note: `Заказ Ozon ${number}: этикетку печатает рабочее место с принтером`,
    }
  }
  if (!autoPrint) {
    return {
      action: 'off',
      note: `Заказ Ozon ${number}: этикетка не печаталась — включите «Печатать этикетку Ozon после сборки» в настройках печати`,
    }
  }
  if (posting.labelUrl) return { action: 'print', note: `Этикетка Ozon ${number} отправлена на принтер` }
  return { action: 'request', note: `Запрашиваем этикетку Ozon ${number}` }
}

export const PREFETCH_INTERVAL_MS = 60_000

export function prefetchDecision(given: {
  inShell: boolean
  autoPrint: boolean
  labelsPrinted: boolean
  askedAt: number | undefined
  now: number
  posting: OzonPosting | null
  number: string
}): 'skip' | 'request' | 'match' {
  if (!given.inShell) return 'skip'
  if (!given.autoPrint && !given.labelsPrinted) return 'skip'
  if (given.askedAt !== undefined && given.now - given.askedAt < PREFETCH_INTERVAL_MS) return 'skip'
  if (given.posting) return given.posting.labelUrl ? 'skip' : 'request'
  return looksLikePosting(given.number) ? 'match' : 'skip'
}
