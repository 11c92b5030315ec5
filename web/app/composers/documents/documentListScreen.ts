// The state of the documents list: the documents of the type chosen in the
// menu, loaded from the service page by page and shown from the local copy
// meanwhile and without a connection, searched, sorted, filtered, and taken
// into work or given back. The list's box and its search field are handed in.
import { computed, onBeforeUnmount, onMounted, reactive, ref, watch, type Ref } from 'vue'
import { useRouter } from 'vue-router'
import { documentAccess, type DocumentAccess } from '../../documents/access'
import { isStandalone } from '../../documents/accountMode'
import { useDocumentStore } from '../../documents/documentStore'
import { useDocumentTaking } from '../shared/documentTaking'
import type { StockDocument } from '../../documents/records'
import { useRolesStore } from '../../documents/rolesStore'
import { useOfflineState } from '../../frame/offlineState'
import { adoptListPage } from '../../ozon/listPage'
import { isDemoMode } from '../../realtime'
import { completedMap, unmarkCompleted } from '../../documents/completedDocs'
import { queueCount, subscribeQueue } from '../../queue/sendQueue'
import { progressShare } from '../../lists/cardText'
import { readCachedList } from '../../documents/dataCache'
import { useListLoadStore } from '../../lists/listLoadStore'
import { useListSearch } from './listSearch'
import { reloadWhenBack } from '../../lists/backOnline'
import { useListTyping } from './listTyping'
import { goneDocuments, listChoices, orderedDocuments, searchDocuments } from '../../lists/listView'
import { cancelPrefetch, prefetchContents } from '../../lists/prefetch'
import { useScrollMemory } from '../../lists/scrollMemory'
import { readSortKey, writeSortKey } from './sortKey'

const CARD_MIN_WIDTH = 380
const CARD_GAP = 8
export const ROW_MIN_HEIGHT = 124

export interface DocumentListParts {
  /** The box the cards are laid out in. */
  listEl: Readonly<Ref<HTMLElement | null>>
  searchField: Readonly<Ref<HTMLInputElement | null>>
}

export function useDocumentListScreen({ listEl, searchField }: DocumentListParts) {
  const router = useRouter()
  const documents = useDocumentStore()
  const roles = useRolesStore()
  const load = useListLoadStore()
  const { offline } = useOfflineState()

  // The demo holds its lists: none is loaded, searched or read from the cache.
  const listsHeld = isDemoMode()
  const type = computed(() => documents.selectedType)
  const completed = ref(completedMap())
  const queueSize = ref(queueCount())
  const cacheAt = ref<number | null>(null)
  const search = ref('')
  const sort = ref(readSortKey())
  const width = ref(0)
  const taking = useDocumentTaking({
    refused: (e) => {
      if (e.info.code === 'taken' || e.info.code === 'wrong-stage') reload()
    },
    released: reload,
  })

  const listed = computed(() => documents.documents.filter((d) => d.type === type.value))
  const gone = computed(() => (type.value ? goneDocuments(type.value, listed.value, completed.value) : []))
  const goneIds = computed(() => new Set(gone.value.map((d) => d.id)))
  const choices = computed(() => listChoices(roles.state))
  const chips = computed(() => choices.value.map((c) => ({ value: c.id, label: c.label })))
  const choiceId = ref(choices.value[0]!.id)
  const choice = computed(() => choices.value.find((c) => c.id === choiceId.value) ?? choices.value[0]!)
  watch(choices, (list) => {
    if (!list.some((c) => c.id === choiceId.value)) choiceId.value = list[0]!.id
  })

  // Kept apart so that a keystroke in the search only filters the ordered rows.
  const ordered = computed(() =>
    orderedDocuments({
      listed: listed.value,
      gone: gone.value,
      completed: completed.value,
      roles: roles.state,
      choice: choice.value,
      sort: sort.value,
    }),
  )
  const visible = computed(() => searchDocuments(ordered.value, search.value))

  const columns = computed(() =>
    Math.max(1, Math.floor((width.value + CARD_GAP) / (CARD_MIN_WIDTH + CARD_GAP))),
  )
  const rows = computed(() => {
    const out: { id: string; cards: readonly StockDocument[] }[] = []
    for (let i = 0; i < visible.value.length; i += columns.value) {
      const cards = visible.value.slice(i, i + columns.value)
      out.push({ id: cards.map((d) => d.id).join('|'), cards })
    }
    return out
  })

  const progress = computed(() => load.progress)
  const loadingHere = computed(
    () => !listsHeld && progress.value.running && progress.value.type === type.value,
  )
  const share = computed(() => progressShare(progress.value))
  const resultNote = computed(() =>
    !progress.value.running && progress.value.type === type.value ? progress.value.note : null,
  )
  // Rows kept from before a failed refresh are said to be from their copy's time, as when they came from it.
  watch(progress, (now) => {
    if (now.phase !== 'failed' || now.type !== type.value || cacheAt.value !== null || !type.value) return
    if (listed.value.length > 0) cacheAt.value = readCachedList(type.value)?.cachedAt ?? null
  })
  const showLoadMore = computed(
    () => !progress.value.running && progress.value.more && progress.value.type === type.value,
  )
  const completedHint = computed(
    () =>
      !roles.state.enabled &&
      choice.value.id === 'completed' &&
      [...completed.value].some(
        ([id, e]) => e.doc?.type === type.value || listed.value.some((d) => d.id === id),
      ),
  )
  const ozonPrompt = computed(() => isStandalone() && documents.ozonConfigured === false)

  const listSearch = useListSearch({
    search,
    type: () => type.value,
    listed: () => listed.value,
    serviceSearchAllowed: () =>
      !listsHeld && !offline.value && type.value !== null && load.firstPageAccepted(type.value),
    merge: mergeFound,
    open: (d) => void clickCard(d),
  })
  const typing = useListTyping(search, listSearch, () => taking.asking.value !== null, searchField)

  /** Finished here, still listed, and the completed filter is on. */
  function canReturn(document: StockDocument): boolean {
    const here = completed.value.has(document.id) && !goneIds.value.has(document.id)
    return here && !roles.state.enabled && choice.value.id === 'completed'
  }

  function accessOf(document: StockDocument): DocumentAccess | null {
    if (!roles.state.enabled || !document.stage) return null
    return documentAccess(roles.state, document, roles.settings)
  }

  function onFirstPage(firstPage: StockDocument[]) {
    cacheAt.value = null
    adoptListPage(firstPage)
    void prefetchContents(firstPage)
  }

  function reload() {
    if (listsHeld || !type.value) return
    void load.loadFirstPage(type.value, onFirstPage)
  }

  function loadMore() {
    void load.loadMore(onFirstPage)
  }

  function mergeFound(found: StockDocument[]) {
    if (!type.value) return
    const rows = [...listed.value]
    for (const document of found) {
      const at = rows.findIndex((d) => d.id === document.id)
      if (at >= 0) rows[at] = document
      else rows.push(document)
    }
    documents.replaceTypeDocuments(type.value, rows)
  }

  function open(document: StockDocument) {
    cancelPrefetch()
    const held = documents.documents.find((d) => d.id === document.id) ?? document
    documents.setCurrentDocument(held)
    void router.push({ name: 'DocumentWork', params: { id: document.id } })
  }

  async function clickCard(document: StockDocument) {
    if (goneIds.value.has(document.id)) return
    const access = accessOf(document)
    if (!access) return open(document)
    if (access.open === 'none') {
      taking.note.value = access.hint
      return
    }
    if (access.startFirst && document.stage === 'new' && !(await taking.start(document))) return
    open(document)
  }

  async function startAndOpen(document: StockDocument) {
    if (await taking.start(document)) open(document)
  }

  async function returnToWork(document: StockDocument) {
    await unmarkCompleted(document.id)
    const held = documents.documents.find((d) => d.id === document.id)
    if (held) held.status = 'pending'
    console.log(`[список] документ ${document.number} возвращён в работу вручную`)
    completed.value = completedMap()
    reload()
  }

  watch(sort, writeSortKey)
  reloadWhenBack({ stale: () => cacheAt.value !== null, loading: () => loadingHere.value, reload })

  let stopQueue: (() => void) | null = null
  let resize: ResizeObserver | null = null

  useScrollMemory(listEl, `/documents:${type.value ?? ''}`)

  onMounted(() => {
    stopQueue = subscribeQueue((entries) => (queueSize.value = entries.length))
    typing.start()
    if (listEl.value) {
      width.value = listEl.value.clientWidth
      resize = new ResizeObserver(([entry]) => (width.value = entry?.contentRect.width ?? width.value))
      resize.observe(listEl.value)
    }
    if (listsHeld || !type.value) return
    if (listed.value.length === 0) {
      const cached = readCachedList(type.value)
      if (cached && cached.data.length) {
        documents.replaceTypeDocuments(
          type.value,
          cached.data.map((d) => ({ ...d, unconfirmed: true })),
        )
        cacheAt.value = cached.cachedAt
      }
    }
    reload()
  })

  onBeforeUnmount(() => {
    stopQueue?.()
    resize?.disconnect()
    typing.stop()
    cancelPrefetch()
    load.cancel()
  })

  return reactive({
    roles,
    offline,
    type,
    completed,
    queueSize,
    cacheAt,
    search,
    searchTyping: typing.typing,
    sort,
    roleNote: taking.note,
    releasing: taking.asking,
    listed,
    goneIds,
    chips,
    choiceId,
    choice,
    visible,
    columns,
    rows,
    progress,
    loadingHere,
    share,
    resultNote,
    showLoadMore,
    completedHint,
    ozonPrompt,
    listSearch,
    canReturn,
    accessOf,
    loadMore,
    clickCard,
    startAndOpen,
    askRelease: taking.askRelease,
    confirmRelease: taking.confirmRelease,
    returnToWork,
  })
}
