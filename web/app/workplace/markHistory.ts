// A record of the marking codes sent to the service, by GTIN and serial.
import { isRecord } from '../wire/fields'
import { workStorage } from '../storage/workStorage'

const KEY = 'vn_mark_history'
export const MARK_HISTORY_LIFETIME_MS = 90 * 24 * 60 * 60 * 1000

type History = Record<string, Record<string, number>>

function read(): History {
  try {
    const stored: unknown = JSON.parse(workStorage().getItem(KEY) ?? '{}')
    return isRecord(stored) ? (stored as History) : {}
  } catch {
    return {}
  }
}

function write(history: History): void {
  try {
    workStorage().setItem(KEY, JSON.stringify(history))
  } catch (e) {
    console.warn('[markHistory] не удалось сохранить:', e)
  }
}

export function recordSentMarks(identities: readonly string[], now = Date.now()): void {
  if (identities.length === 0) return
  const history = read()
  for (const identity of identities) {
    const at = identity.indexOf(':')
    if (at < 0) continue
    const gtin = identity.slice(0, at)
    const serials = Object.hasOwn(history, gtin) && isRecord(history[gtin]) ? history[gtin] : {}
    serials[identity.slice(at + 1)] = now
    history[gtin] = serials
  }
  write(history)
}

export function purgeStaleMarkHistory(now = Date.now()): number {
  const history = read()
  let removed = 0
  for (const gtin of Object.keys(history)) {
    const serials = isRecord(history[gtin]) ? history[gtin] : {}
    for (const serial of Object.keys(serials)) {
      if (!(typeof serials[serial] === 'number' && now - serials[serial] <= MARK_HISTORY_LIFETIME_MS)) {
        delete serials[serial]
        removed += 1
      }
    }
    if (Object.keys(serials).length === 0) delete history[gtin]
  }
  if (removed > 0) {
    write(history)
    console.log(`[markHistory] удалено протухших марок: ${removed}`)
  }
  return removed
}
