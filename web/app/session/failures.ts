// What the activation screens show when a sign-in step fails.
import { RefusalError, errorTextOf, isTimeout, type RefusalInfo } from '../realtime'
import { readableDurations } from './durations'
import { isMobilePhone } from './phoneInput'

export type PinFailure = { kind: 'lock'; seconds: number } | { kind: 'text'; text: string }

function messageOf(error: unknown): string {
  if (error instanceof Error) return error.message
  return typeof error === 'string' ? error : ''
}

export function pinFailure(error: unknown): PinFailure {
  if (isTimeout(error))
    return { kind: 'text', text: 'Сервер не ответил вовремя. Попробуйте еще раз. (651273)' }
  // A refusal is read by its error field alone: the service writes its reason there.
  const message = error instanceof RefusalError ? (error.info.error ?? '') : messageOf(error)
  const lock = /too many attempts.*?(\d+)\s*s/i.exec(message)
  if (lock) return { kind: 'lock', seconds: Number(lock[1]) }
  if (/invalid|expired/i.test(message)) return { kind: 'text', text: 'Неверный код или истек срок действия.' }
  if (message) return { kind: 'text', text: message }
  return { kind: 'text', text: 'Ошибка авторизации. Попробуйте еще раз.' }
}

const SMS_FAILURE_CODES = new Set(['gateway_unavailable', 'internal', 'no_network', 'modem_unavailable'])
const BACK_TO_PHONE_CODES = new Set(['no_code', 'locked', 'registration_expired'])
const MESSAGE_CODES = new Set([
  'bad_phone',
  'phone_not_found',
  'too_many_requests',
  'empty_code',
  'wrong_code',
  'locked',
  'no_code',
  'cooldown',
  'daily_limit',
  'bad_ms_token',
  'registration_expired',
])

export interface PhoneFailure {
  text: string
  /** Seconds until a new code may be asked for; none leaves the countdown as it is. */
  resendSeconds?: number
  backToPhone: boolean
}

function otherText(message: string): string {
  return message
    ? `Войти не удалось: «${message}». Если повторится — напишите в поддержку.`
    : 'Войти не удалось. Проверьте связь и попробуйте еще раз.'
}

const SMS_FAILURE_TEXT = 'Временный сбой отправки SMS. Повторите через пару минут или войдите по пин-коду.'

const PHONE_REFUSALS: Readonly<Record<string, string>> = {
  not_configured: 'Регистрация по телефону на сервере пока не включена. Войдите по пин-коду.',
  ...Object.fromEntries([...SMS_FAILURE_CODES].map((code) => [code, SMS_FAILURE_TEXT])),
  sms_disabled: 'Вход по телефону на сервере пока не включен. Войдите по пин-коду.',
  blacklisted: 'Отправить код на этот номер нельзя. Войдите по пин-коду или напишите в поддержку.',
}

function phoneRefusalText({ code, error = '' }: RefusalInfo): string {
  const message = readableDurations(error)
  if (code === 'ms_unavailable') return message || 'МойСклад не ответил. Попробуйте через минуту.'
  if (MESSAGE_CODES.has(code)) {
    if (message) return message
    if (code === 'wrong_code')
      return 'Код не подошел. Проверьте последнюю SMS — код из предыдущей уже не действует.'
    return 'Войти по телефону сейчас не получится. Попробуйте позже или войдите по пин-коду.'
  }
  return otherText(message)
}

function phoneErrorText(error: unknown): string {
  return errorTextOf(error, {
    unanswered: 'Сервер не ответил вовремя. Попробуйте еще раз.',
    refusals: PHONE_REFUSALS,
    otherwise: phoneRefusalText,
    failed: otherText,
  })
}

export function phoneFailure(error: unknown): PhoneFailure {
  const text = phoneErrorText(error)
  if (!(error instanceof RefusalError)) return { text, backToPhone: false }
  const { code } = error.info
  const { retryAfter } = error.reply
  let resendSeconds: number | undefined
  if (typeof retryAfter === 'number' && retryAfter > 0) resendSeconds = retryAfter
  else if (SMS_FAILURE_CODES.has(code)) resendSeconds = 60
  return { text, resendSeconds, backToPhone: BACK_TO_PHONE_CODES.has(code) }
}

export type SendButton = { enabled: boolean; label: string; hint: string | null }

export interface SendState {
  sending: boolean
  resendSeconds: number
  phone: string
  offer: boolean
  privacy: boolean
}

export function sendButton(state: SendState): SendButton {
  if (state.sending) {
    return {
      enabled: false,
      label: 'Отправляем…',
      hint: 'SMS отправляется по очереди — это может занять до двух минут.',
    }
  }
  if (state.resendSeconds > 0) {
    return {
      enabled: false,
      label: `Отправить код повторно через ${state.resendSeconds} с`,
      hint: 'SMS иногда идет до минуты. Если не пришла — повторите, когда счетчик закончится.',
    }
  }
  if (!isMobilePhone(state.phone)) {
    const typed = /\d/.test(state.phone)
    return {
      enabled: false,
      label: 'Получить код',
      hint: typed ? 'Номер мобильного телефона — 10 цифр после восьмерки или +7.' : null,
    }
  }
  if (!state.offer || !state.privacy) {
    const what =
      !state.offer && !state.privacy
        ? 'согласие с офертой и на обработку персональных данных'
        : !state.offer
          ? 'согласие с офертой'
          : 'согласие на обработку персональных данных'
    return {
      enabled: false,
      label: 'Получить код',
      hint: `Отметьте ${what} — без этого мы не можем отправить SMS на ваш номер.`,
    }
  }
  return { enabled: true, label: 'Получить код', hint: null }
}
