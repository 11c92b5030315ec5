// Store "ozon": the Ozon postings matched to documents, their shipping and
// their labels, printed on request or right after assembly.
import { defineStore } from 'pinia'
import { computed, reactive, ref } from 'vue'
import { isStandalone } from '../documents/accountMode'
import { useDocumentStore } from '../documents/documentStore'
import type { DocumentPosition, StockDocument } from '../documents/records'
import { messageOf } from '../words/messageOf'
import { boundedText } from '../wire/textBounds'
import { isDesktopApp, labelFetchErrorText } from '../printing/gateway'
import { isTimeout, onPush, type Reply, isDemoMode } from '../realtime'
import { useSettingsStore } from '../settings/settingsStore'
import {
  completionLabelAction,
  isLabelNotReady,
  LABEL_STILL_NOT_READY,
  labelAnswerNote,
  prefetchDecision,
  productLabelProblem,
  shipAnswer,
} from './answers'
import { askLabelUntilReady } from './labelRetry'
import { MAX_COPIES, printOzonLabel } from './printLabel'
import {
  clientIdOfDocumentId,
  labelLinkOf,
  looksLikePosting,
  matchPostings,
  parsePostings,
  postingsSummary,
  type OzonPosting,
  type Tone,
} from './postings'
import { askLabel, askPostings, askProductLabel, askShip } from './requests'

const DEMO_NO_OZON_LABEL =
  'В демо-режиме этикетки Ozon не запрашиваются: их выдает Ozon для настоящего заказа подключенного магазина.'

export const LOAD_INTERVAL_MS = 300_000

type DocumentRef = Pick<StockDocument, 'id' | 'number'>

export const useOzonStore = defineStore('ozon', () => {
  const byDocument = ref(new Map<string, OzonPosting>())
  const loading = ref(false)
  const summary = ref<string | null>(null)
  const error = ref<string | null>(null)
  const loadedAt = ref<number | null>(null)
  const configured = ref(true)
  const askedAt = reactive(new Map<string, number>())
  const awaiting = reactive(new Set<string>())
  const labelNote = ref<Tone | null>(null)
  const preparing = ref<Record<string, boolean>>({})
  const shipping = ref<Record<string, boolean>>({})
  const productPrinting = ref<Record<string, boolean>>({})

  const count = computed(() => byDocument.value.size)
  const postingFor = (id: string): OzonPosting | null => byDocument.value.get(id) ?? null
  const isOzon = (id: string) => byDocument.value.has(id)

  /** Why the last print failed, as the worker reads it. */
  const printFailure = () => error.value || 'принтер не ответил'

  async function print(url: string, shopPrinterId?: string, copies = 1): Promise<boolean> {
    const failure = await printOzonLabel(url, shopPrinterId, copies)
    if (failure !== null) error.value = failure
    return failure === null
  }

  async function sync(documents: DocumentRef[], options: { force?: boolean; warehouseId?: string } = {}) {
    const now = Date.now()
    if (loading.value) return
    const fresh = loadedAt.value !== null && loadedAt.value <= now && now - loadedAt.value < LOAD_INTERVAL_MS
    if (!options.force && fresh) return
    loading.value = true
    error.value = null
    labelNote.value = null
    try {
      const answer = await askPostings(options.warehouseId)
      if (answer.error) {
        error.value = boundedText(answer.error, 'message')
        summary.value = null
        return
      }
      if (answer.configured === false) {
        configured.value = false
        summary.value = null
        return
      }
      configured.value = true
      const raw = Array.isArray(answer.postings) ? (answer.postings as unknown[]) : []
      const postings = parsePostings(raw)
      const first = raw[0]
      const keys = first !== null && typeof first === 'object' ? Object.keys(first).join(', ') : ''
      const withLink = postings.filter((p) => p.labelUrl !== null).length
      console.log(
        `[Ozon] отправлений в ответе: ${raw.length}, со ссылкой на этикетку: ${withLink}, поля первого: ${keys}`,
      )
      const match = matchPostings(documents, postings)
      byDocument.value = match.matched
      summary.value = postingsSummary(match.matched.size, match.withoutDocument)
      loadedAt.value = Date.now()
    } catch (e) {
      error.value = messageOf(e)
      console.warn('[Ozon] загрузка заказов:', e)
    } finally {
      loading.value = false
    }
  }

  /** Matches one document against a fresh load; true when it has a posting now. */
  async function matchDocument(document: DocumentRef): Promise<boolean> {
    const answer = await askPostings()
    if (answer.error) throw new Error(boundedText(answer.error, 'message'))
    const posting = matchPostings([document], parsePostings(answer.postings)).matched.get(document.id)
    if (posting) byDocument.value.set(document.id, posting)
    return posting !== undefined
  }

  function adoptDocuments(documents: StockDocument[]): void {
    for (const document of documents) {
      if (document.source !== 'ozon') continue
      const postingNumber = (document.postingNumber || document.number || '').trim()
      if (!postingNumber) continue
      const known = byDocument.value.get(document.id)
      const posting: OzonPosting = {
        postingNumber,
        status: document.ozonStatus ?? '',
        labelUrl: known?.labelUrl ?? null,
      }
      const clientId = document.clientId ?? clientIdOfDocumentId(document.id)
      if (clientId !== undefined) posting.clientId = clientId
      if (known?.shopPrinterId !== undefined) posting.shopPrinterId = known.shopPrinterId
      byDocument.value.set(document.id, posting)
    }
  }

  function labelRequestOf(id: string, posting: OzonPosting) {
    return {
      postingNumber: posting.postingNumber,
      clientId: posting.clientId,
      source: id.startsWith('ozon:') && isStandalone() ? 'ozon' : undefined,
    }
  }

  function takeLink(posting: OzonPosting, answer: Reply): string {
    const url = labelLinkOf(answer.labelUrl) ?? ''
    if (!url) return ''
    posting.labelUrl = url
    const printerId = boundedText(answer.printerId, 'short')
    if (printerId) posting.shopPrinterId = printerId
    else delete posting.shopPrinterId
    return url
  }

  async function requestLabel(id: string): Promise<Tone> {
    const posting = postingFor(id)
    if (!posting) return { tone: 'error', text: 'Это не заказ Ozon' }
    if (!isDesktopApp()) return { tone: 'warning', text: 'Этикетку печатает рабочее место с принтером' }
    if (isDemoMode()) return { tone: 'warning', text: DEMO_NO_OZON_LABEL }
    preparing.value[id] = false
    try {
      const answer = await askLabelUntilReady(
        () => askLabel(labelRequestOf(id, posting)),
        () => {
          preparing.value[id] = true
          labelNote.value = { tone: 'warning', text: 'Ozon готовит этикетку…' }
        },
      )
      if (isLabelNotReady(answer)) return LABEL_STILL_NOT_READY
      const url = takeLink(posting, answer)
      if (url) {
        if (!(await print(url, posting.shopPrinterId))) {
          return { tone: 'error', text: `Не удалось напечатать: ${printFailure()}` }
        }
      } else if (!answer.error && !answer.errorCode) {
        awaiting.add(id)
      }
      return labelAnswerNote(answer)
    } catch (e) {
      if (isTimeout(e)) {
        return {
          tone: 'error',
          text: 'Сервер не ответил за 30 секунд — этикетку не запросить. Попробуйте еще раз',
        }
      }
      console.warn('[Ozon] запрос этикетки:', e)
      return { tone: 'error', text: `Не удалось запросить этикетку: ${labelFetchErrorText(messageOf(e))}` }
    } finally {
      preparing.value[id] = false
    }
  }

  async function printPostingLabel(document: StockDocument): Promise<void> {
    if (!isOzon(document.id)) adoptDocuments([document])
    labelNote.value = { tone: 'warning', text: `Запрашиваем этикетку ${document.number}` }
    labelNote.value = await requestLabel(document.id)
  }

  async function onDocumentCompleted(
    id: string,
    document: DocumentRef,
  ): Promise<{ action: string; note: string }> {
    const inShell = isDesktopApp()
    const autoPrint = useSettingsStore().print.ozonAutoPrint
    if (!isOzon(id) && looksLikePosting(document.number) && autoPrint && inShell) {
      try {
        await matchDocument(document)
      } catch (e) {
        console.warn('[Ozon] стыковка при завершении:', e)
      }
      if (!isOzon(id)) {
        const note = `Заказ ${document.number}: Ozon не подтвердил отправление, этикетка не напечатана — откройте список отгрузок и нажмите «Загрузить»`
        labelNote.value = { tone: 'warning', text: note }
        return { action: 'unavailable', note }
      }
    }
    const posting = postingFor(id)
    const { action, note } = completionLabelAction(posting, { inShell, autoPrint })
    if (action === 'none' || !posting) return { action, note }
    if (action === 'off' || action === 'unavailable') {
      labelNote.value = { tone: 'warning', text: note }
      return { action, note }
    }
    if (action === 'print') {
      if (await print(posting.labelUrl!, posting.shopPrinterId)) {
        labelNote.value = { tone: 'ok', text: note }
        return { action, note }
      }
      awaiting.add(id)
      const failed = `Этикетку не удалось напечатать: ${printFailure()}`
      labelNote.value = { tone: 'error', text: failed }
      return { action: 'request', note: failed }
    }
    awaiting.add(id)
    labelNote.value = { tone: 'warning', text: note }
    const result = await requestLabel(id)
    labelNote.value = result
    if (result.tone !== 'warning') awaiting.delete(id)
    return { action, note: result.text }
  }

  function setOzonStatus(id: string, status: string): void {
    const posting = postingFor(id)
    if (posting) posting.status = status
    const documents = useDocumentStore()
    const listed = documents.ozonDocuments.find((d) => d.id === id)
    if (listed) listed.ozonStatus = status
    if (documents.currentDocument?.id === id) documents.currentDocument.ozonStatus = status
  }

  async function shipPosting(id: string): Promise<{ shipped: boolean; tone: Tone['tone']; text: string }> {
    if (shipping.value[id]) return { shipped: false, tone: 'error', text: '' }
    shipping.value[id] = true
    try {
      const result = shipAnswer(await askShip(id))
      if (result.shipped) {
        setOzonStatus(id, 'awaiting_deliver')
        labelNote.value = null
        return { shipped: true, tone: 'ok', text: '' }
      }
      labelNote.value = { tone: 'error', text: result.text }
      return { shipped: false, tone: 'error', text: result.text }
    } catch (e) {
      let text = 'Сервер не ответил — отправление не передано. Нажмите «Собрано в Ozon» еще раз'
      if (!isTimeout(e)) {
        console.warn('[Ozon] передача отправления:', e)
        text = `Не удалось передать отправление: ${labelFetchErrorText(messageOf(e))}`
      }
      labelNote.value = { tone: 'error', text }
      return { shipped: false, tone: 'error', text }
    } finally {
      shipping.value[id] = false
    }
  }

  async function completeAndShip(id: string, document: DocumentRef): Promise<boolean> {
    if (!(await shipPosting(id)).shipped) return false
    void onDocumentCompleted(id, document)
    return true
  }

  async function prefetchLabel(document: DocumentRef): Promise<void> {
    const settings = useSettingsStore()
    const now = Date.now()
    const decision = prefetchDecision({
      inShell: isDesktopApp(),
      autoPrint: settings.print.ozonAutoPrint,
      labelsPrinted: settings.print.labelsPrinted,
      askedAt: askedAt.get(document.id),
      now,
      posting: postingFor(document.id),
      number: document.number,
    })
    if (decision === 'skip') return
    askedAt.set(document.id, now)
    try {
      if (decision === 'match' && !(await matchDocument(document))) return
      const posting = postingFor(document.id)
      if (!posting) return
      if (takeLink(posting, await askLabel(labelRequestOf(document.id, posting)))) {
        console.log(`[Ozon] этикетка ${posting.postingNumber} готова заранее`)
      }
    } catch (e) {
      console.warn('[Ozon] подготовка этикетки:', e)
    }
  }

  async function printProductLabel(id: string, sku: string, name: string, copies = 1): Promise<string> {
    if (!isDesktopApp()) return 'Этикетку печатает рабочее место с принтером'
    try {
      const answer = await askProductLabel(id, sku)
      const problem = productLabelProblem(answer, name)
      if (problem !== null) return problem
      const printerId = boundedText(answer.printerId, 'short') || undefined
      if (!(await print(labelLinkOf(answer.labelUrl) ?? '', printerId, copies))) {
        return `Не удалось напечатать этикетку товара «${name}»: ${printFailure()}`
      }
      // The host prints at most this many at once; the rest would be lost without a word.
      if (copies > MAX_COPIES) {
        return `Товар «${name}»: напечатано ${MAX_COPIES} этикеток из ${copies} — остальные напечатайте еще раз`
      }
      return ''
    } catch (e) {
      if (isTimeout(e)) return `Сервер не ответил по товару «${name}»`
      console.warn('[Ozon] этикетка товара:', e)
      return `Не удалось запросить этикетку товара «${name}»: ${labelFetchErrorText(messageOf(e))}`
    }
  }

  async function printAllProductLabels(id: string, positions: DocumentPosition[]): Promise<Tone> {
    if (productPrinting.value[id]) return { tone: 'warning', text: '' }
    productPrinting.value[id] = true
    try {
      const problems: string[] = []
      for (const position of positions) {
        const copies = Math.max(1, position.required)
        const problem = await printProductLabel(id, position.assortmentId, position.name, copies)
        if (problem) problems.push(problem)
      }
      if (problems.length === 0) return { tone: 'ok', text: 'Этикетки товаров отправлены на принтер' }
      return {
        tone: problems.length < positions.length ? 'warning' : 'error',
        text: problems.join('. '),
      }
    } finally {
      productPrinting.value[id] = false
    }
  }

  async function onLabelReady(push: Reply): Promise<void> {
    const number = boundedText(push.postingNumber, 'short')
    const id =
      boundedText(push.documentId, 'short') ||
      [...byDocument.value].find(([, p]) => p.postingNumber === number)?.[0]
    if (!id) return
    const url = labelLinkOf(push.labelUrl) ?? ''
    const posting = postingFor(id)
    if (posting && url) posting.labelUrl = url
    if (!awaiting.has(id) || !isDesktopApp()) return
    const shown = posting?.postingNumber ?? number
    if (await print(url)) {
      awaiting.delete(id)
      labelNote.value = { tone: 'ok', text: `Этикетка Ozon ${shown} напечатана` }
    } else {
      labelNote.value = {
        tone: 'error',
        text: `Этикетка ${shown} пришла, но напечатать не удалось: ${printFailure()}`,
      }
    }
  }

  let unsubscribe: (() => void) | null = null

  function listen(): void {
    unsubscribe ??= onPush('labelReady.push', (push) => void onLabelReady(push))
  }

  function stop(): void {
    unsubscribe?.()
    unsubscribe = null
  }

  return {
    byDocument,
    loading,
    summary,
    error,
    loadedAt,
    configured,
    askedAt,
    awaiting,
    labelNote,
    preparing,
    shipping,
    productPrinting,
    count,
    postingFor,
    isOzon,
    sync,
    adoptDocuments,
    requestLabel,
    printPostingLabel,
    onDocumentCompleted,
    completeAndShip,
    shipPosting,
    setOzonStatus,
    prefetchLabel,
    printProductLabel,
    printAllProductLabels,
    listen,
    stop,
  }
})
