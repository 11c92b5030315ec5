// Words and styles of a position's status on cards and rows.
import type { PositionStatus } from '../../app/documents/records'

export const STATUS_WORDS: Readonly<Record<PositionStatus, string>> = {
  pending: 'Не начат',
  partial: 'Частично',
  done: 'Проверено',
  excess: 'Лишнее',
}

export const TOOLBAR_KEY = 'varnoket:toolbarCollapsed'

export function readToolbarCollapsed(): boolean {
  try {
    return globalThis.localStorage.getItem(TOOLBAR_KEY) === '1'
  } catch {
    return false
  }
}

export function storeToolbarCollapsed(collapsed: boolean): void {
  try {
    globalThis.localStorage.setItem(TOOLBAR_KEY, collapsed ? '1' : '0')
  } catch {
    // A preference only.
  }
}

/** "Собрано 3 из 5 позиций 60%" */
export function progressLine(
  checking: boolean,
  done: number,
  total: number,
): { text: string; percent: number } {
  const percent = total === 0 ? 0 : Math.round((done / total) * 100)
  return { text: `${checking ? 'Проверено' : 'Собрано'} ${done} из ${total} позиций`, percent }
}
