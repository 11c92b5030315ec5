// Loading the selected type's list from the service. One progress for the
// whole page, so that a list left while loading shows its progress again
// when it is reopened; a newer load makes every older run's reports stale.
import { defineStore } from 'pinia'
import { ref, shallowRef, triggerRef } from 'vue'
import { useDocumentStore } from '../documents/documentStore'
import { toListDocument, type StockDocument } from '../documents/records'
import { listStages } from '../documents/roles'
import { useRolesStore } from '../documents/rolesStore'
import { MS_NOT_CONNECTED, getDocumentList } from '../documents/documentList'
import { normalizePageSize } from '../settings/model'
import { useSettingsStore } from '../settings/settingsStore'
import { writeCachedList } from '../documents/dataCache'
import {
  initialListProgress,
  loadListPages,
  newListCursor,
  type ListCursor,
  type ListLoadProgress,
  type ListPage,
} from './loadListPages'

interface ServicePage extends ListPage<StockDocument> {
  ozonConfigured?: boolean
}

export type FirstPageListener = (documents: StockDocument[]) => void

/** Rows one run loads before it offers "Загрузить еще". */
export function listPageSize(): number {
  return normalizePageSize(useSettingsStore().work.listAutoLoad)
}

export const useListLoadStore = defineStore('listLoad', () => {
  const progress = ref<ListLoadProgress>(initialListProgress())
  const cursor = shallowRef<(ListCursor & { type: string }) | null>(null)
  const emptyInRow = new Map<string, number>()
  let generation = 0

  function countEmpty(type: string, received: number): number {
    const count = received === 0 ? (emptyInRow.get(type) ?? 0) + 1 : 0
    emptyInRow.set(type, count)
    return count
  }

  async function run(load: ListCursor & { type: string }, onFirstPage?: FirstPageListener): Promise<void> {
    const mine = ++generation
    const { type } = load
    const documents = useDocumentStore()
    const current = () => mine === generation
    const result = await loadListPages<StockDocument, ServicePage>({
      type,
      cursor: load,
      limit: listPageSize(),
      async fetch(offset) {
        const answer = await getDocumentList({
          type,
          stage: listStages(useRolesStore().state),
          offset,
          maxPages: 1,
        })
        return { ...answer, items: answer.items.map(toListDocument) }
      },
      read: () => documents.documents.filter((d) => d.type === type),
      write: (rows) => documents.replaceTypeDocuments(type, rows),
      save: (rows) => void writeCachedList(type, rows),
      cancelled: () => !current(),
      countEmpty: (received) => countEmpty(type, received),
      onFirstPage(page) {
        documents.ozonConfigured = typeof page.ozonConfigured === 'boolean' ? page.ozonConfigured : null
        onFirstPage?.(page.items)
      },
      onProgress(next) {
        if (!current()) return
        progress.value = next
        triggerRef(cursor)
      },
    })
    if (!current()) return
    if (result.error !== undefined) {
      console.warn('[список] список не загрузился:', result.error)
      if (result.error instanceof Error && result.error.message === MS_NOT_CONNECTED)
        result.note = MS_NOT_CONNECTED
    }
    progress.value = result
  }

  /** A new load of the type from its first page; a running one is dropped. */
  function loadFirstPage(type: string, onFirstPage?: FirstPageListener): Promise<void> {
    const load = { ...newListCursor(), type }
    cursor.value = load
    return run(load, onFirstPage)
  }

  /** Goes on with the last load where its previous run stopped. */
  function loadMore(onFirstPage?: FirstPageListener): Promise<void> {
    const load = cursor.value
    if (!load || load.nextOffset === null || !load.firstPage || progress.value.running)
      return Promise.resolve()
    return run(load, onFirstPage)
  }

  function cancel(): void {
    generation++
    if (progress.value.running) progress.value = { ...progress.value, phase: 'cancelled', running: false }
  }

  /** Whether a first page of the type's current load was accepted. */
  function firstPageAccepted(type: string): boolean {
    return cursor.value?.type === type && cursor.value.firstPage
  }

  return { progress, loadFirstPage, loadMore, cancel, firstPageAccepted }
})
