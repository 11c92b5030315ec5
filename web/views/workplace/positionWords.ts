// Words and styles of a position's status on cards and rows.
import type { PositionStatus } from '../../app/documents/records'

export const STATUS_WORDS: Readonly<Record<PositionStatus, string>> = {
  pending: 'Не начат',
  partial: 'Частично',
  done: 'Проверено',
  excess: 'Лишнее',
}
