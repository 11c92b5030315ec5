// Durations in the service's messages ("1h5m", "90s") made readable in Russian.
import { pluralRu } from '../words/plural'

type Forms = readonly [string, string, string]

const HOURS: Forms = ['час', 'часа', 'часов']
const MINUTES: Forms = ['минуту', 'минуты', 'минут']
const SECONDS: Forms = ['секунду', 'секунды', 'секунд']

// A token stands alone: no letter, digit or point right before it, no letter
// or digit right after it.
const TOKEN = /(?<![\p{L}\p{N}_.])(?=\d)(?:(\d+)h)?(?:(\d+)m)?(?:(\d+(?:\.\d+)?)s)?(?![\p{L}\p{N}_.])/gu

function readable(
  hours: string | undefined,
  minutes: string | undefined,
  seconds: string | undefined,
): string {
  const parts: string[] = []
  const h = hours ? Number(hours) : 0
  const m = minutes ? Number(minutes) : 0
  const s = seconds ? Math.ceil(Number(seconds)) : 0
  if (h > 0) parts.push(`${h} ${pluralRu(h, HOURS)}`)
  if (m > 0) parts.push(`${m} ${pluralRu(m, MINUTES)}`)
  if (s > 0) parts.push(`${s} ${pluralRu(s, SECONDS)}`)
  return parts.length ? parts.join(' ') : `0 ${SECONDS[2]}`
}

export function readableDurations(message: string): string {
  return message.replace(TOKEN, (whole, h?: string, m?: string, s?: string) =>
    h === undefined && m === undefined && s === undefined ? whole : readable(h, m, s),
  )
}
