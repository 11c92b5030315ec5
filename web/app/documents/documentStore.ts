// The documents loaded since the page started and the one open in the
// workplace. Memory only: what survives a restart lives in the list cache,
// the completed-documents memory and the send queue.
import { defineStore } from 'pinia'
import { ref, shallowRef, toRaw } from 'vue'
import { completedIds } from './completedDocs'
import { progress, type Progress } from './completion'
import { positionStatus, type DocumentPosition, type StockDocument } from './records'

function counted(p: DocumentPosition): boolean {
  return p.status === 'done' || p.status === 'excess'
}

function recount(document: StockDocument): void {
  document.totalPositions = document.products.length
  document.checkedPositions = document.products.filter(counted).length
}

export const useDocumentStore = defineStore('document', () => {
  const documents = ref<StockDocument[]>([])
  const currentDocument = ref<StockDocument | null>(null)
  const selectedType = ref<string | null>(null)
  const ozonConfigured = ref<boolean | null>(null)
  const ozonDocuments = ref<StockDocument[]>([])
  const ozonLoadedAt = shallowRef<number | null>(null)

  function replaceTypeDocuments(type: string, list: StockDocument[]): void {
    // Finished here in the last days: the service may lag behind, the worker must not.
    const completed = completedIds()
    const marked = list.map((d) =>
      d.status !== 'completed' && completed.has(d.id) ? { ...d, status: 'completed' } : d,
    )
    documents.value = [...documents.value.filter((d) => d.type !== type), ...marked]
  }

  function setDocuments(list: StockDocument[]): void {
    if (list.length === 0) documents.value = []
    else replaceTypeDocuments(list[0]!.type, list)
  }

  /** A document that carries its positions shows the counters they make, not the ones it came with. */
  function setCurrentDocument(document: StockDocument | null): void {
    if (document && document.products.length > 0) recount(document)
    currentDocument.value = document
    retally()
  }

  // A scan must not walk thousands of positions: positions are found through
  // an index of the current products list, rebuilt when the list is replaced.
  // Held weakly, so that a list the workplace let go of goes with its index.
  const indexes = new WeakMap<DocumentPosition[], Map<string, DocumentPosition>>()

  function position(assortmentId: string): DocumentPosition | undefined {
    const products = currentDocument.value?.products
    if (!products) return undefined
    let index = indexes.get(products)
    if (!index || index.size !== products.length) {
      index = new Map(products.map((p) => [p.assortmentId, p]))
      indexes.set(products, index)
    }
    return index.get(assortmentId)
  }

  // The progress with roles (positions to count, and those done) of the open
  // document's positions, kept as counts change: worked out afresh from
  // thousands of positions on every scan, it held the page for tens of
  // milliseconds. Made again whenever the positions are replaced or changed
  // other than by a count. Held weakly, as the index above: the positions of
  // a document the workplace let go of go with it.
  const tally = shallowRef<{ of: WeakRef<readonly DocumentPosition[]> | null; done: number; total: number }>({
    of: null,
    done: 0,
    total: 0,
  })
  const tallied = (products: readonly DocumentPosition[]): boolean =>
    tally.value.of?.deref() === toRaw(products)

  function retally(): void {
    const products = currentDocument.value?.products
    const raw = products ? toRaw(products) : null
    const { done, total } = progress(raw ?? [])
    tally.value = { of: raw ? new WeakRef(raw) : null, done, total }
  }

  /** The progress of these positions; at once for the open document's. */
  function progressOf(products: readonly DocumentPosition[]): Progress {
    if (!tallied(products)) return progress(products)
    const { done, total } = tally.value
    return { done, total, remaining: total - done }
  }

  const doneOf = (p: DocumentPosition): number => Number(p.required > 0 && p.checked >= p.required)

  function updateProductChecked(assortmentId: string, checked: number): void {
    const document = currentDocument.value
    const found = position(assortmentId)
    if (!found || !document) return
    const was = counted(found)
    const wasDone = doneOf(found)
    found.checked = checked
    found.status = positionStatus(found.checked, found.required)
    document.checkedPositions += Number(counted(found)) - Number(was)
    const t = tally.value
    if (doneOf(found) !== wasDone && tallied(document.products))
      tally.value = { ...t, done: t.done + doneOf(found) - wasDone }
  }

  function applyPositionQuantity(
    assortmentId: string,
    quantity: { required: number; checked: number; orderedQuantity?: number },
  ): void {
    const found = position(assortmentId)
    if (!found || !currentDocument.value) return
    found.required = quantity.required
    found.checked = quantity.checked
    if (quantity.orderedQuantity !== undefined) found.orderedQuantity = quantity.orderedQuantity
    found.status = positionStatus(found.checked, found.required)
    recount(currentDocument.value)
    retally()
  }

  function removeProduct(assortmentId: string): void {
    const document = currentDocument.value
    if (!document) return
    document.products = document.products.filter((p) => p.assortmentId !== assortmentId)
    recount(document)
    retally()
  }

  /** Gives the open document these positions, as a contents answer does. */
  function setCurrentPositions(documentId: string, positions: DocumentPosition[]): void {
    const document = currentDocument.value
    if (!document || document.id !== documentId) return
    document.products = positions
    recount(document)
    retally()
  }

  function reset(): void {
    documents.value = []
    currentDocument.value = null
    retally()
    ozonConfigured.value = null
    ozonDocuments.value = []
    ozonLoadedAt.value = null
  }

  return {
    documents,
    currentDocument,
    selectedType,
    ozonConfigured,
    ozonDocuments,
    ozonLoadedAt,
    replaceTypeDocuments,
    setDocuments,
    setCurrentDocument,
    updateProductChecked,
    progressOf,
    positionsRequiredChanged: retally,
    applyPositionQuantity,
    removeProduct,
    setCurrentPositions,
    reset,
  }
})
