// What the open document's counts and marks become after an accepted edit,
// and the note the worker reads about it.
import type { WorkSession } from '../workplace/workSession'
import { formatQuantity, type QuantityResult } from './quantity'

/** Marks beyond the new count are dropped from the end of the position's list. */
export function afterQuantityChange(
  session: WorkSession,
  id: string,
  name: string,
  result: QuantityResult,
): string {
  const marks = session.register.marksOf(id).length
  const drop = Math.max(0, marks - Math.max(0, result.checked))
  for (let i = 0; i < drop; i++) session.register.removeLast(id)
  session.positionsChanged()
  return result.trimmed
    ? `Отсканированное по «${name}» уменьшено до ${formatQuantity(result.checked)}`
    : `Количество по «${name}» изменено`
}

export function afterDelete(session: WorkSession, id: string, name: string): string {
  session.register.dropPosition(id)
  session.positionsChanged()
  return `Позиция «${name}» удалена`
}
