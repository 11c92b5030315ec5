// What later parts of the application add to the document list: the Ozon
// postings matched when a list arrives and the mark of a marketplace
// posting on its card. Until they register, the list goes without.
import type { Component } from 'vue'
import type { StockDocument } from '../documents/records'
import { hookRegistry } from '../hooks/registry'

export interface ListHooks {
  /** The first page of a list load arrived. */
  firstPage(documents: StockDocument[]): void
  /** Shown beside a card's number, given the document. */
  cardMark: Component | null
}

const defaults: ListHooks = {
  firstPage: () => {},
  cardMark: null,
}

const registry = hookRegistry('lists', defaults)

export const listHooks = registry.hooks
export const configureLists = registry.configure
