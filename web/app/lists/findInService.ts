// Looking a document number up in the inventory system when the list does not
// hold it, and explaining why a found document is not in the list.
import { isRecord } from '../wire/fields'
import { toFoundDocument, type StockDocument } from '../documents/records'
import { command } from '../realtime'

const TYPE_NAMES: Readonly<Record<string, string>> = {
  receiving: 'Приемка',
  order: 'Заказ покупателя',
  shipment: 'Отгрузка',
  transfer: 'Перемещение',
  customer_return: 'Возврат покупателя',
}

export interface FindResult {
  /** Found documents whose status the account picks, each once. */
  documents: StockDocument[]
  /** What to tell the worker, when anything. */
  note: string | null
}

function settingsPath(type: string): string {
  const name = TYPE_NAMES[type]
  return 'Приложения → Варнокет → Настройки → Документы' + (name ? ` → «${name}»` : '')
}

export function findFailureNote(number: string): string {
  return `Не удалось найти №${number} в МоемСкладе: сервер не ответил. Попробуйте еще раз`
}

/** Asks the service for documents of the type with this number; failures come back as a note. */
export async function findInService(type: string, text: string): Promise<FindResult> {
  const number = text.trim()
  let items: unknown
  try {
    items = (await command('findDocument', { type, number })).items
  } catch (e) {
    console.warn('[список] поиск в МоемСкладе не удался:', e)
    return { documents: [], note: findFailureNote(number) }
  }
  const found = (Array.isArray(items) ? items : []).filter(isRecord).map(toFoundDocument)
  const seen = new Set<string>()
  const documents: StockDocument[] = []
  for (const f of found) {
    if (!f.doc.type) f.doc.type = type
    if (!f.inFilter || seen.has(f.doc.id)) continue
    seen.add(f.doc.id)
    documents.push(f.doc)
  }
  if (documents.length > 1)
    return { documents, note: `В МоемСкладе несколько документов №${number} — они добавлены в список` }
  if (documents.length === 1) return { documents, note: null }
  if (found.length === 0) return { documents, note: `Документ №${number} в МоемСкладе не найден` }
  const state = found[0]!.stateName
  const status = state ? `статус «${state}»` : 'статус'
  return {
    documents,
    note: `Документ №${number} есть в МоемСкладе, но его ${status} не входит в статусы для сборки. Статусы настраиваются в МоемСкладе: ${settingsPath(type)}, пункт «Статусы документа…, при выборе которых потребуется проверка»`,
  }
}
