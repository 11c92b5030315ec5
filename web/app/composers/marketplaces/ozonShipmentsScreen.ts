// The state of the Ozon shipments screen: the postings of the connected
// shops, their load with its pause between automatic loads, the shop chosen,
// and the postings shipped, labelled and opened in the workplace from here.
import { computed, onBeforeUnmount, onMounted, reactive, ref } from 'vue'
import { useRouter } from 'vue-router'
import { isStandalone } from '../../documents/accountMode'
import { DocumentListError, getDocumentList } from '../../documents/documentList'
import { useDocumentStore } from '../../documents/documentStore'
import { toListDocument, type StockDocument } from '../../documents/records'
import { isTimeout, isDemoMode } from '../../realtime'
import { keyedAction, screenAction } from '../shared/screenAction'
import { messageOf } from '../../words/messageOf'
import { useOzonStore } from '../../ozon/ozonStore'
import {
  ozonStores,
  refreshSecondsLeft,
  shipmentClientId,
  shipmentsRefusal,
  type ShipmentsFailure,
  type ShipmentsRefusal,
} from '../../ozon/shops'

function failureOf(e: unknown): ShipmentsFailure {
  return {
    errorCode: e instanceof DocumentListError ? e.errorCode : undefined,
    message: e instanceof DocumentListError ? e.serviceMessage : undefined,
    error: messageOf(e),
    timeout: isTimeout(e),
  }
}

export function useOzonShipmentsScreen() {
  const router = useRouter()
  const documents = useDocumentStore()
  const ozon = useOzonStore()

  const list = screenAction(failureText)
  const refusal = ref<ShipmentsRefusal | null>(null)
  // The shop whose postings are shown, '' for all of them.
  const store = ref('')
  const now = ref(Date.now())
  // The label's own note tells what came of it; anything else goes to the log.
  const labelPrinting = keyedAction<string>((e) => {
    console.warn('[Ozon] этикетка:', e)
    return ''
  })
  let ticker: ReturnType<typeof setInterval> | null = null

  const postings = computed(() => documents.ozonDocuments)
  const secondsLeft = computed(() => refreshSecondsLeft(documents.ozonLoadedAt, now.value))
  const refreshLabel = computed(() => {
    if (list.busy) return 'Обновляем…'
    return secondsLeft.value > 0 ? `Обновить через ${secondsLeft.value} с` : 'Обновить'
  })
  const stores = computed(() => ozonStores(documents.ozonDocuments))
  const storeChips = computed(() => [
    { value: '', label: 'Все' },
    ...stores.value.map((s) => ({ value: s.clientId, label: s.title })),
  ])
  const shown = computed(() =>
    store.value === ''
      ? documents.ozonDocuments
      : documents.ozonDocuments.filter((d) => shipmentClientId(d) === store.value),
  )

  function storeTitleOf(document: StockDocument): string {
    const clientId = shipmentClientId(document)
    return stores.value.find((s) => s.clientId === clientId)?.title ?? ''
  }

  /** A refusal is told in place of the postings, with the way to the settings; any other failure on its line. */
  function failureText(e: unknown): string {
    const mapped = shipmentsRefusal(failureOf(e))
    if (!('refusal' in mapped)) return mapped.failure
    refusal.value = mapped.refusal
    documents.ozonDocuments = []
    documents.ozonLoadedAt = null
    return ''
  }

  async function load() {
    await list.run(async () => {
      const answer = await getDocumentList({ type: 'shipment', source: 'ozon' })
      documents.ozonDocuments = answer.items.map(toListDocument)
      refusal.value = null
      documents.ozonLoadedAt = Date.now()
    })
  }

  /**
   * The worker's own press: the inventory system's shipments are matched with
   * Ozon again at once, past the pause between automatic loads. The match
   * finds their labels, and a demo prints no Ozon label.
   */
  async function refresh() {
    await load()
    if (isStandalone() || isDemoMode()) return
    void ozon.sync(
      documents.documents.filter((d) => d.type === 'shipment'),
      { force: true },
    )
  }

  function open(document: StockDocument) {
    documents.setCurrentDocument(document)
    void router.push({ path: `/documents/${document.id}`, query: { from: 'ozon' } })
  }

  async function printLabel(document: StockDocument) {
    await labelPrinting.run(document.id, () => ozon.printPostingLabel(document))
  }

  onMounted(() => {
    ticker = setInterval(() => (now.value = Date.now()), 1000)
    if (secondsLeft.value === 0) void load()
  })

  onBeforeUnmount(() => {
    if (ticker) clearInterval(ticker)
  })

  return reactive({
    list,
    refusal,
    store,
    labelPrinting,
    postings,
    secondsLeft,
    refreshLabel,
    stores,
    storeChips,
    shown,
    labelNote: computed(() => ozon.labelNote),
    shipping: computed(() => ozon.shipping),
    preparing: computed(() => ozon.preparing),
    storeTitleOf,
    load,
    refresh,
    open,
    printLabel,
    shipPosting: (id: string) => ozon.shipPosting(id),
  })
}
