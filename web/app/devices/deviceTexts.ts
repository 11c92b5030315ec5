// The words of the devices screen: how long ago a device spoke, a row's
// title and extras, an issued code's countdown, and the employee search.
import { pluralRu } from '../words/plural'
import type { DeviceSession, IssuedPin, PinEmployee } from './deviceRows'

const FRESH_SEC = 300
const HOUR_SEC = 3600
const DAY_SEC = 86400
const LONG_AGO_SEC = 7 * DAY_SEC

const ago = (n: number, forms: readonly [string, string, string]) => `${n} ${pluralRu(n, forms)} назад`

export function lastExchangeText(lastExchangeAt: number, nowMs: number, revoked: boolean): string {
  if (revoked) return 'отозвано'
  if (lastExchangeAt === 0) return 'нет данных'
  const age = Math.max(0, nowMs / 1000 - lastExchangeAt)
  if (age <= FRESH_SEC) return 'сейчас'
  if (age >= LONG_AGO_SEC) return 'давно'
  if (age < HOUR_SEC) return ago(Math.max(1, Math.floor(age / 60)), ['минуту', 'минуты', 'минут'])
  if (age < DAY_SEC) return ago(Math.floor(age / HOUR_SEC), ['час', 'часа', 'часов'])
  return ago(Math.floor(age / DAY_SEC), ['день', 'дня', 'дней'])
}

/** position counts from 1 in the sorted list. */
export function sessionTitle(session: Pick<DeviceSession, 'name'>, position: number): string {
  return session.name || `Устройство ${position}`
}

/** The extras line, or an empty text when there is nothing to say. */
export function sessionExtras(session: Pick<DeviceSession, 'printers' | 'signing'>): string {
  const parts: string[] = []
  if (session.printers > 0) parts.push(`принтеров: ${session.printers}`)
  if (session.signing) parts.push('подпись Честного Знака разрешена')
  return parts.join(', ')
}

export function pinSecondsLeft(pin: Pick<IssuedPin, 'issuedAt' | 'ttlSec'>, nowMs: number): number {
  return Math.max(0, Math.ceil(pin.ttlSec - (nowMs - pin.issuedAt) / 1000))
}

export function pinTimeLeftText(pin: Pick<IssuedPin, 'issuedAt' | 'ttlSec'>, nowMs: number): string {
  const left = pinSecondsLeft(pin, nowMs)
  if (left === 0) return 'Срок истек. Выдайте новый код'
  return `Действует еще ${Math.floor(left / 60)}:${String(left % 60).padStart(2, '0')}`
}

const digitsOf = (text: string) => text.replace(/\D/g, '')

export function searchPinEmployees(list: readonly PinEmployee[], query: string): PinEmployee[] {
  const q = query.trim().toLowerCase()
  if (!q) return [...list]
  const digits = digitsOf(q)
  return list.filter(
    (e) =>
      e.name.toLowerCase().includes(q) ||
      e.login.toLowerCase().includes(q) ||
      (digits !== '' && digitsOf(e.phone).includes(digits)),
  )
}
