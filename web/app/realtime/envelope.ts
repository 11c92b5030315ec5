// The only record on the wire, carried as the single argument of one event.
import { isRecord } from '../wire/fields'

export interface ServiceMessage {
  c: string
  p: Record<string, unknown>
  r?: number
}

export const EVENT_NAME = 'a'
export const SOCKET_PATH = '/e'
/** Route of every message the application sends. */
export const ROUTE_TO_BACK = 4

/** Reads an incoming event argument; anything without a text name is not a message. */
export function readMessage(raw: unknown): ServiceMessage | null {
  if (raw === null || typeof raw !== 'object') return null
  const { c, p, r } = raw as Record<string, unknown>
  if (typeof c !== 'string' || c === '') return null
  const payload = isRecord(p) ? p : {}
  return typeof r === 'number' ? { c, p: payload, r } : { c, p: payload }
}
