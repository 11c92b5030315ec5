// The contents of one document, read page by page from subscribeDocument.
import { buildPayload, catalogue } from '../catalogue/catalogue'
import { hooks } from './hooks'
import { pagedExchange, serialChain } from './pagedExchange'

export interface DocumentPosition {
  assortmentId: string
  name: string
  code: string
  article?: string
  barcodes: string[]
  required: number
  checked: number
  cell: string
  status: 'pending' | 'partial' | 'done' | 'excess'
  markable: boolean
  imageUrl?: string
  collectedQuantity?: number
  collectorShortfall?: unknown
  checkedQuantity?: number
}

export interface ContentsRequest {
  documentId: string
  type: string
  /** A background refresh: the open document is left alone. */
  silent?: boolean
}

/** A failed contents exchange; keeps what arrived before the failure. */
export class ContentsError extends Error {
  partialItems: DocumentPosition[] = []
  constructor(message: string, name?: string) {
    super(message)
    if (name) this.name = name
  }
}

const IMAGE_KEYS = ['imageUrl', 'image_url', 'image', 'photoUrl', 'photo_url'] as const

export function pictureUrl(item: Record<string, unknown>, webOrigin: string): string | undefined {
  let link = ''
  for (const key of IMAGE_KEYS) {
    const value = item[key]
    if (typeof value === 'string' && value.trim() !== '') {
      link = value.trim()
      break
    }
  }
  if (!link) return undefined
  if (link.startsWith('data:image/')) return link
  let url: URL
  try {
    url = new URL(link)
  } catch {
    try {
      url = new URL(link, webOrigin)
    } catch {
      return undefined
    }
  }
  return url.protocol === 'http:' || url.protocol === 'https:' ? url.href : undefined
}

function textOf(value: unknown): string {
  return value === undefined || value === null ? '' : String(value)
}

export function readPosition(item: Record<string, unknown>, webOrigin: string): DocumentPosition {
  const position: DocumentPosition = {
    assortmentId: textOf(item.id),
    name: textOf(item.name),
    code: textOf(item.code),
    barcodes: Array.isArray(item.barcodes) ? item.barcodes.map(String) : [],
    required: Number(item.quantity ?? 0),
    checked: 0,
    cell: textOf(item.cell),
    status: 'pending',
    markable: item.markable === true,
  }
  const article = typeof item.article === 'string' ? item.article.trim() : ''
  if (article) position.article = article
  const image = pictureUrl(item, webOrigin)
  if (image) position.imageUrl = image
  if (typeof item.collectedQuantity === 'number') position.collectedQuantity = item.collectedQuantity
  if (typeof item.checkedQuantity === 'number') position.checkedQuantity = item.checkedQuantity
  if (item.collectorShortfall !== undefined) position.collectorShortfall = item.collectorShortfall
  return position
}

function emptyAnswerText(known: number): string {
  return known > 0
    ? 'Состав документа не пришел — работаем по тому, что уже загружено. Обновите через минуту: МойСклад ограничивает число запросов'
    : 'Состав документа не пришел. МойСклад ограничивает число запросов — попробуйте открыть документ еще раз через минуту'
}

const chain = serialChain()

export function fetchDocumentProducts(request: ContentsRequest): Promise<DocumentPosition[]> {
  return chain(() => contentsExchange(request))
}

function contentsExchange(request: ContentsRequest): Promise<DocumentPosition[]> {
  const entry = catalogue.subscribeDocument
  const silent = request.silent === true
  const positions: DocumentPosition[] = []
  let total: number | undefined
  return pagedExchange<DocumentPosition[]>({
    name: 'subscribeDocument',
    replyName: entry.reply,
    payload: buildPayload('subscribeDocument', { documentId: request.documentId, type: request.type }),
    firstLimitMs: entry.limitMs,
    decorateFailure(error) {
      const failure =
        error instanceof ContentsError
          ? error
          : new ContentsError(error instanceof Error ? error.message : String(error))
      failure.partialItems = [...positions]
      return failure
    },
    onPage({ p: page }, control) {
      if (page.documentId !== undefined && page.documentId !== request.documentId) {
        console.log('[socket] subscribeDocument: page of another document skipped')
        return
      }
      if (page.error) {
        control.fail(new ContentsError(String(page.error)))
        return
      }
      if (typeof page.total === 'number') total = page.total
      const origin = hooks.webOrigin()
      if (Array.isArray(page.items)) {
        for (const item of page.items) {
          if (item !== null && typeof item === 'object') positions.push(readPosition(item, origin))
        }
      }
      if (!silent && typeof page.stage === 'string') {
        hooks.updateCurrentDocument(request.documentId, {
          stage: page.stage,
          ...(page.collector !== undefined ? { collector: page.collector } : {}),
          ...(page.checker !== undefined ? { checker: page.checker } : {}),
          ...(page.startedAt !== undefined ? { startedAt: page.startedAt } : {}),
        })
      }
      if (page.final === false) {
        control.restartTimer(entry.limitMs)
        return
      }
      const known = hooks.knownPositionCount(request.documentId, silent)
      if (positions.length === 0) {
        control.fail(new ContentsError(emptyAnswerText(known), 'EmptyAnswer'))
        return
      }
      if (total !== undefined && positions.length < total) {
        control.fail(
          new ContentsError(
            `Товары документа загрузились не полностью: ${positions.length} из ${total}. Откройте документ заново — собирать по неполному списку нельзя.`,
          ),
        )
        return
      }
      hooks.cachePositions(request.documentId, positions)
      if (!silent) hooks.setCurrentPositions(request.documentId, positions)
      control.finish(positions)
    },
  })
}
