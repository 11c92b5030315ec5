// A quantity from the service is a count a warehouse can hold, or the item is
// refused: shown as it came, "-5" or "Infinity" would be counted against the
// scans and the document could never be finished, with nothing saying why.

/** The most of one goods a document line can ask for (the service's own bound on an edit). */
export const MAX_QUANTITY = 1_000_000

/** A quantity no warehouse can hold; its message says which and why. */
export class WrongQuantityError extends Error {
  override readonly name = 'WrongQuantityError'
}

function shown(value: unknown): string {
  if (value === null || value === '') return 'пусто'
  if (typeof value === 'number') return Number.isNaN(value) ? 'не число' : String(value)
  return typeof value === 'string' ? `«${value.slice(0, 20)}»` : 'не число'
}

/**
 * The quantity as a number from 0 to `MAX_QUANTITY` (a numeric text counts
 * too; an absent one is 0, as the service leaves out what is none); anything
 * else, null included, is a `WrongQuantityError`.
 */
export function readQuantity(value: unknown, goodsName: string): number {
  if (value === undefined) return 0
  const number =
    typeof value === 'number' ? value : typeof value === 'string' && value.trim() !== '' ? Number(value) : NaN
  if (Number.isFinite(number) && number >= 0 && number <= MAX_QUANTITY) return number
  throw new WrongQuantityError(
    `Сервис прислал неверное количество товара «${goodsName}»: ${shown(value)} (бывает от 0 до 1 000 000). Документ не открыт, чтобы не собрать его неверно — сообщите администратору`,
  )
}
