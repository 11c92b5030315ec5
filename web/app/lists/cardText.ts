// The texts of a list card and of the list's header and progress.
import type { StockDocument } from '../documents/records'
import type { CompletedEntry } from '../documents/completedDocs'
import type { ListLoadProgress } from './loadListPages'

const two = (n: number) => String(n).padStart(2, '0')
const clock = (d: Date) => `${two(d.getHours())}:${two(d.getMinutes())}`

const DATE_ONLY = /^(\d{4})-(\d{2})-(\d{2})$/
const HAS_TIME = /\d{1,2}:\d{2}/

/** "10.01.26" and, when the text holds a time, "09:00" (local time). */
export function cardDate(document: Pick<StockDocument, 'date' | 'moment'>): { day: string; time: string } {
  const text = (document.moment || document.date || '').trim()
  const dateOnly = DATE_ONLY.exec(text)
  if (dateOnly) return { day: `${dateOnly[3]}.${dateOnly[2]}.${dateOnly[1]!.slice(2)}`, time: '' }
  const at = new Date(text.replace(' ', 'T'))
  if (!text || Number.isNaN(at.getTime())) return { day: text, time: '' }
  const day = `${two(at.getDate())}.${two(at.getMonth() + 1)}.${String(at.getFullYear()).slice(2)}`
  return { day, time: HAS_TIME.test(text) ? clock(at) : '' }
}

function sameDay(a: Date, b: Date): boolean {
  return a.getFullYear() === b.getFullYear() && a.getMonth() === b.getMonth() && a.getDate() === b.getDate()
}

/** "Анна · сегодня в 14:05", "вчера в 09:30", "03.11 в 18:00". */
export function completionMark(entry: Pick<CompletedEntry, 'at' | 'by'>, now: Date = new Date()): string {
  const at = new Date(entry.at)
  const yesterday = new Date(now)
  yesterday.setDate(now.getDate() - 1)
  const when = sameDay(at, now)
    ? `сегодня в ${clock(at)}`
    : sameDay(at, yesterday)
      ? `вчера в ${clock(at)}`
      : `${two(at.getDate())}.${two(at.getMonth() + 1)} в ${clock(at)}`
  const name = entry.by.trim()
  return name ? `${name} · ${when}` : when
}

export function positionsText(document: Pick<StockDocument, 'checkedPositions' | 'totalPositions'>): string {
  return document.totalPositions === 0 ? '—' : `${document.checkedPositions}/${document.totalPositions}`
}

export function listTitle(type: string | null): string {
  switch (type) {
    case 'order':
      return 'Заказы покупателя'
    case 'shipment':
      return 'Отгрузки'
    case 'receiving':
      return 'Приемки'
    default:
      return 'Документы'
  }
}

/** The bar's share, or null for an indeterminate bar. */
export function progressShare(progress: ListLoadProgress): number | null {
  if (progress.target === undefined) return null
  return Math.min(1, Math.max(0, progress.loaded / progress.target))
}

export function progressText(progress: ListLoadProgress): string {
  if (progress.loaded === 0) return ''
  if (progress.target === undefined) return `Загружено ${progress.loaded}…`
  const all =
    progress.total !== undefined && progress.total > progress.target ? ` (всего ${progress.total})` : ''
  return `Загружено ${progress.loaded} из ${progress.target}${all}…`
}

export function loadMoreLabel(progress: ListLoadProgress): string {
  if (typeof progress.total !== 'number') return 'Загрузить еще'
  return `Загрузить еще ${Math.max(0, progress.total - progress.loaded)}`
}
