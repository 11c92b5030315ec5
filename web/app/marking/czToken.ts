// The account's marking-system token as the service holds it: its status
// line, and getting a new one (the service then asks this computer to sign
// an authorisation string).
import { boundedText } from '../wire/textBounds'
import { command, isTimeout, refusalReply } from '../realtime'
import { appendSignLog, formatSignLogTime } from './signLog'
import { messageOf } from '../words/messageOf'

export interface TokenStatus {
  hasToken: boolean
  expireDate: string | null
  inn: string | null
  stand: string | null
  /** The certificate the account uses on the service's side. */
  thumbprint: string | null
  error: string | null
}

const MINUTE = 60_000
const HOUR = 60 * MINUTE
const DAY = 24 * HOUR

const noToken = (error: string): TokenStatus => ({
  hasToken: false,
  expireDate: null,
  inn: null,
  stand: null,
  thumbprint: null,
  error,
})

/** A text of the answer, cut to a message's length: the marking section draws it. */
const textOrNull = (value: unknown): string | null =>
  typeof value === 'string' && value !== '' ? boundedText(value, 'message') : null

export async function fetchTokenStatus(online: boolean): Promise<TokenStatus> {
  if (!online) return noToken('Нет связи с сервером')
  try {
    // A refusal still reports on the token: its error is the status line.
    const reply = await command('czTokenStatus').catch(refusalReply)
    return {
      hasToken: reply.hasToken === true,
      expireDate: textOrNull(reply.expireDate),
      inn: textOrNull(reply.inn),
      stand: textOrNull(reply.stand),
      thumbprint: textOrNull(reply.thumbprint),
      error: textOrNull(reply.error),
    }
  } catch {
    return noToken('Сервер не ответил про токен')
  }
}

export function tokenDuration(ms: number): string {
  if (ms < MINUTE) return 'меньше минуты'
  const minutes = Math.floor(ms / MINUTE)
  if (ms < HOUR) return `${minutes} мин`
  if (ms < DAY) return `${Math.floor(ms / HOUR)} ч ${minutes % 60} мин`
  return `${Math.floor(ms / DAY)} дн`
}

export function tokenStatusText(
  status: Pick<TokenStatus, 'hasToken' | 'expireDate' | 'inn' | 'stand' | 'error'> | null,
  now = new Date(),
): string {
  if (!status) return 'Неизвестно — сервер еще не ответил'
  if (status.error) return status.error
  if (!status.hasToken) return 'Токен не получен'
  const tail =
    (status.inn ? ` · ИНН ${status.inn}` : '') + (status.stand === 'sandbox' ? ' · демо-стенд' : '')
  const expires = status.expireDate ? new Date(status.expireDate) : null
  if (!expires || Number.isNaN(expires.getTime())) return `Токен получен${tail}`
  const time = formatSignLogTime(expires.toISOString())
  const left = expires.getTime() - now.getTime()
  if (left <= 0) return `Токен истек ${time}${tail}`
  return `Действует до ${time} · осталось ${tokenDuration(left)}${tail}`
}

const STAGE_TEXTS: Readonly<Record<string, string>> = {
  key: 'Честный Знак не дал строку для подписи',
  sign: 'Подписать не удалось',
  signIn: 'Честный Знак не принял подпись',
}

/** Asks the service for a token with the chosen certificate; answers the result line. */
export async function requestToken(thumbprint: string, inn: string | null): Promise<string> {
  let reply: Record<string, unknown>
  try {
    // A refusal is read below with the stage it failed at.
    reply = await command('czAuthCheck', { thumbprint, inn }).catch(refusalReply)
  } catch (e) {
    if (isTimeout(e)) return '❌ Сервер не ответил за минуту — проверьте, что он умеет команду czAuthCheck'
    return `❌ ${messageOf(e)}`
  }
  if (reply.ok === true) {
    appendSignLog('token', thumbprint, 'Токен Честного Знака получен')
    const status = {
      hasToken: true,
      expireDate: textOrNull(reply.expireDate),
      inn: textOrNull(reply.inn),
      stand: null,
      error: null,
    }
    return `✅ Токен получен. ${tokenStatusText(status)}`
  }
  const error = textOrNull(reply.error)
  appendSignLog('refused', thumbprint, error ?? 'авторизация не прошла')
  const stage =
    typeof reply.stage === 'string' && Object.hasOwn(STAGE_TEXTS, reply.stage)
      ? STAGE_TEXTS[reply.stage]
      : 'Авторизация не прошла'
  return `❌ ${stage}${error ? `: ${error}` : ''}`
}
