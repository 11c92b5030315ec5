// How an entry of the send queue reads on its screen.
import type { SendQueueEntry } from './sendQueue'

function two(n: number): string {
  return String(n).padStart(2, '0')
}

export function queuedAtText(at: number): string {
  const d = new Date(at)
  return `${two(d.getDate())}.${two(d.getMonth() + 1)} ${two(d.getHours())}:${two(d.getMinutes())}`
}

export function contentsText(entry: SendQueueEntry): string {
  const marks = entry.items.reduce(
    (sum, item) => sum + (Array.isArray(item.marks) ? item.marks.length : 0),
    0,
  )
  return `Позиций: ${entry.items.length}` + (marks > 0 ? `, марок: ${marks}` : '')
}

export function errorLine(entry: SendQueueEntry): string | null {
  if (!entry.lastError) return null
  if (entry.refused) return `Сервер не принял: ${entry.lastError} Удалите документ из очереди.`
  return `Попыток: ${entry.attempts} · ${entry.lastError}`
}
