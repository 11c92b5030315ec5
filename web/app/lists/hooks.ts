// What the screens add to the document list: the mark of a marketplace
// posting on its card, a screen part app/ cannot import. Until it is
// plugged in, the cards go without.
import type { Component } from 'vue'
import { hookRegistry } from '../hooks/registry'

export interface ListHooks {
  /** Shown beside a card's number, given the document. */
  cardMark: Component | null
}

const defaults: ListHooks = {
  cardMark: null,
}

const registry = hookRegistry('lists', defaults)

export const listHooks = registry.hooks
export const configureLists = registry.configure
