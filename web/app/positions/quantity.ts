// The rules of a position edit: what a typed quantity may be, how a new
// quantity changes the position's counts, and the texts of refused edits.
import type { DocumentPosition } from '../documents/records'
import { errorTextOf, refusalText } from '../realtime'

export const MAX_QUANTITY = 1e6
export const MAX_DECIMALS = 3
export const EDIT_REASON_MAX = 200

export type ParsedQuantity = { ok: true; value: number } | { ok: false; error: string }

export function parseQuantityInput(input: string): ParsedQuantity {
  const text = input.trim().replace(/\s+/g, '').replace(',', '.')
  if (!text) return { ok: false, error: 'Введите количество' }
  const value = Number(text)
  if (!/^\d+(\.\d+)?$/.test(text) || !Number.isFinite(value))
    return { ok: false, error: 'Количество — число, например 5 или 2,5' }
  if (!(value > 0))
    return { ok: false, error: 'Количество должно быть больше нуля. Чтобы убрать товар, удалите позицию' }
  if ((text.split('.')[1] ?? '').length > MAX_DECIMALS)
    return { ok: false, error: `Не больше ${MAX_DECIMALS} знаков после запятой` }
  if (value > MAX_QUANTITY) return { ok: false, error: 'Слишком большое количество' }
  return { ok: true, value }
}

/** Rounded to 3 decimals, with a decimal comma. */
export function formatQuantity(n: number): string {
  return String(Math.round(n * 1000) / 1000).replace('.', ',')
}

/** What the worker sees as ordered: the checker's ordered quantity, else the required one. */
export function orderedQuantityOf(position: Pick<DocumentPosition, 'required' | 'orderedQuantity'>): number {
  return position.orderedQuantity ?? position.required
}

export interface QuantityResult {
  required: number
  checked: number
  orderedQuantity?: number
  trimmed: boolean
}

export function applyQuantityResult(
  position: Pick<DocumentPosition, 'required' | 'checked' | 'orderedQuantity'>,
  q: number,
): QuantityResult {
  const checker = position.orderedQuantity !== undefined
  const required = checker ? Math.min(position.required, q) : q
  const checked = Math.min(position.checked, required)
  const result: QuantityResult = { required, checked, trimmed: checked < position.checked }
  if (checker) result.orderedQuantity = q
  return result
}

/** Trimmed, at most 200 characters; none when empty. */
export function trimEditReason(reason: string): string | undefined {
  const trimmed = reason.trim().slice(0, EDIT_REASON_MAX)
  return trimmed || undefined
}

const REFUSALS: Readonly<Record<string, string>> = {
  'option-off': 'Правка состава документа не подключена для вашего аккаунта. Обратитесь к администратору.',
  forbidden: 'Вашей роли нельзя править состав документа. Обратитесь к администратору.',
  unsupported: 'Состав этого документа править нельзя: отправления Ozon не правятся.',
  'not-found': 'Такой позиции в документе уже нет. Обновите документ.',
  'confirm-required': 'Нужно подтвердить количество больше заказанного.',
}

export function positionEditRefusalText(error: unknown): string {
  return errorTextOf(error, {
    unanswered: 'Нет ответа. Проверьте связь и повторите.',
    refusals: REFUSALS,
    otherwise: (info) => {
      if (info.code === 'ms-error')
        return info.message
          ? `МойСклад не принял правку: ${info.message}`
          : 'МойСклад не принял правку. Попробуйте еще раз.'
      if (info.code === 'invalid') return info.message || 'Сервер не принял количество. Проверьте число.'
      return refusalText(info)
    },
  })
}
