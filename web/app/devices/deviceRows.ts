// The service's device sessions, the employees a device code can be issued
// for, and an issued code, read into the rows the devices screen shows.
import { boundedText } from '../wire/textBounds'
import { isRecord } from '../wire/fields'

export interface DeviceSession {
  jti: string
  userId: string
  /** Seconds since the epoch; 0 when the service gave no time. */
  lastExchangeAt: number
  name: string
  printers: number
  signing: boolean
}

export interface PinEmployee {
  id: string
  name: string
  login: string
  phone: string
}

export interface IssuedPin {
  pin: string
  employeeId: string
  /** Local time in ms when the request was started. */
  issuedAt: number
  ttlSec: number
}

const DEFAULT_PIN_TTL_SEC = 300

/** A text field of the service's answer, trimmed and cut to a name's length: the rows draw it. */
const trimmed = (value: unknown): string =>
  typeof value === 'string' ? boundedText(value.trim(), 'name') : ''

/** A positive number, or numeric text of one; otherwise 0. */
function positiveSeconds(value: unknown): number {
  const n =
    typeof value === 'number' ? value : typeof value === 'string' && value.trim() ? Number(value) : NaN
  return Number.isFinite(n) && n > 0 ? n : 0
}

function readSession(raw: Record<string, unknown>): DeviceSession | null {
  const jti = trimmed(raw.jti)
  if (!jti) return null
  return {
    jti,
    userId: trimmed(raw.userId),
    lastExchangeAt: positiveSeconds(raw.lastExchangeAt) || positiveSeconds(raw.createdAt),
    name: trimmed(raw.name) || trimmed(raw.model),
    printers: Array.isArray(raw.printers) ? raw.printers.length : 0,
    signing: isRecord(raw.crypto) && raw.crypto.granted === true,
  }
}

/** The answer's sessions, newest exchange first; entries without a token id are dropped. */
export function readDeviceSessions(items: unknown): DeviceSession[] {
  if (!Array.isArray(items)) return []
  return items
    .filter(isRecord)
    .map(readSession)
    .filter((s) => s !== null)
    .sort((a, b) => b.lastExchangeAt - a.lastExchangeAt)
}

function readEmployee(raw: Record<string, unknown>): PinEmployee | null {
  const id = trimmed(raw.id)
  if (!id) return null
  const login = trimmed(raw.uid) || trimmed(raw.email)
  return {
    id,
    name: trimmed(raw.fullName) || trimmed(raw.name) || login,
    login,
    phone: trimmed(raw.phone),
  }
}

export function readPinEmployees(items: unknown): PinEmployee[] {
  if (!Array.isArray(items)) return []
  return items
    .filter(isRecord)
    .map(readEmployee)
    .filter((e) => e !== null)
}

/** The code of a tsdGeneratePin answer, or null when it brought none. */
export function readIssuedPin(
  answer: Record<string, unknown>,
  employeeId: string,
  issuedAt: number,
): IssuedPin | null {
  const pin = trimmed(answer.pin)
  if (!pin) return null
  const ttl = answer.expiresIn
  return {
    pin,
    employeeId: trimmed(answer.employeeId) || employeeId,
    issuedAt,
    ttlSec: typeof ttl === 'number' && Number.isFinite(ttl) && ttl > 0 ? ttl : DEFAULT_PIN_TTL_SEC,
  }
}
