// The document types of the inventory system, in the order every screen lists them.

export const MS_DOC_TYPES = [
  'customerorder',
  'demand',
  'move',
  'salesreturn',
  'supply',
  'internalorder',
] as const

export type MsDocType = (typeof MS_DOC_TYPES)[number]

export const MS_DOC_TYPE_NAMES: Readonly<Record<MsDocType, string>> = {
  customerorder: 'Заказ покупателя',
  demand: 'Отгрузка',
  move: 'Перемещение',
  salesreturn: 'Возврат покупателя',
  supply: 'Приемка',
  internalorder: 'Внутренний заказ',
}

export function isMsDocType(value: unknown): value is MsDocType {
  return typeof value === 'string' && (MS_DOC_TYPES as readonly string[]).includes(value)
}
