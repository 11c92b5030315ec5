// The list's search action: a number typed or scanned opens its document,
// and a number the list does not hold is looked up in the inventory system.
import type { Ref } from 'vue'
import type { StockDocument } from '../../documents/records'
import { screenAction } from '../shared/screenAction'
import { findInService } from '../../lists/findInService'
import { documentsNumbered, looksLikeDocumentNumber, normaliseNumber } from '../../lists/listView'

export interface ListSearchContext {
  search: Ref<string>
  type(): string | null
  /** The store's documents of the type. */
  listed(): StockDocument[]
  /** Outside demo mode, online, and a first page of the type was accepted. */
  serviceSearchAllowed(): boolean
  merge(documents: StockDocument[]): void
  open(document: StockDocument): void
}

export function useListSearch(context: ListSearchContext) {
  // What the service found, or why not, is the action's result line: the
  // finder tells its failures as notes too, and anything else goes to the log.
  const finding = screenAction((e) => {
    console.warn('[список] поиск в МоемСкладе:', e)
    return ''
  })
  const asked = new Set<string>()

  /** Whether "Найти в МоемСкладе" makes sense for the text now. */
  function canAskService(text = context.search.value): boolean {
    return context.serviceSearchAllowed() && looksLikeDocumentNumber(text)
  }

  async function askService(again = false): Promise<void> {
    const type = context.type()
    const text = context.search.value
    if (!type || !canAskService(text) || finding.busy) return
    const key = `${type}:${normaliseNumber(text)}`
    if (asked.has(key) && !again) return
    asked.add(key)
    await finding.run(async () => {
      const result = await findInService(type, text)
      if (context.search.value !== text) return
      if (result.documents.length) context.merge(result.documents)
      if (result.documents.length === 1) context.open(result.documents[0]!)
      return result.note ?? undefined
    })
  }

  /** Enter, a scan, or the text left alone for the set delay. */
  function run(): void {
    const text = context.search.value.trim()
    if (!text) return
    const matches = documentsNumbered(context.listed(), text)
    if (matches.length === 1) return context.open(matches[0]!)
    if (matches.length === 0) void askService()
  }

  return { finding, canAskService, askService, run }
}
