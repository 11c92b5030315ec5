// The contents of one document, read page by page from subscribeDocument,
// kept in the local cache and, unless read in the background, shown as the
// open document's positions.
import { buildPayload, catalogue } from '../catalogue/catalogue'
import { REPLY_TOO_LARGE, WRONG_ANSWER, pagedExchange, serialChain } from '../realtime'
import { readCachedDocument, writeCachedDocument } from './dataCache'
import { useDocumentStore } from './documentStore'
import { isStage, readPerson, type DocumentPosition } from './records'
import { WrongQuantityError } from './quantities'
import { TEXT_LIMITS, cutText } from '../wire/textBounds'
import { messageOf } from '../words/messageOf'

export interface ContentsRequest {
  documentId: string
  type: string
  /** A background refresh: the open document is left alone. */
  silent?: boolean
  /** Turns one answer item into a position. */
  readItem(item: Record<string, unknown>): DocumentPosition
}

/** A failed contents exchange; keeps what arrived before the failure. */
export class ContentsError extends Error {
  partialItems: unknown[] = []
  constructor(message: string, name?: string) {
    super(message)
    if (name) this.name = name
  }
}

function emptyAnswerText(known: number): string {
  return known > 0
    ? 'Состав документа не пришел — работаем по тому, что уже загружено. Обновите через минуту: МойСклад ограничивает число запросов'
    : 'Состав документа не пришел. МойСклад ограничивает число запросов — попробуйте открыть документ еще раз через минуту'
}

/** Positions already held: the cached copy for a background read, else the open document's. */
function knownPositionCount(documentId: string, silent: boolean): number {
  if (silent) return readCachedDocument(documentId)?.data.length ?? 0
  const open = useDocumentStore().currentDocument
  return open?.id === documentId ? open.products.length : 0
}

/** A page's stage, and the people and start it names, go to the open document of that id. */
function updateOpenDocument(documentId: string, page: Record<string, unknown>): void {
  const open = useDocumentStore().currentDocument
  if (!open || open.id !== documentId || !isStage(page.stage)) return
  open.stage = page.stage
  const collector = readPerson(page.collector)
  if (collector) open.collector = collector
  const checker = readPerson(page.checker)
  if (checker) open.checker = checker
  if (typeof page.startedAt === 'string') open.startedAt = page.startedAt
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
    isLastPage: (page) => Boolean(page.error) || page.final !== false,
    decorateFailure(error) {
      const failure = error instanceof ContentsError ? error : new ContentsError(messageOf(error))
      failure.partialItems = [...positions]
      return failure
    },
    onPage({ p: page }, control) {
      if (page.documentId !== undefined && page.documentId !== request.documentId) {
        console.log('[socket] subscribeDocument: page of another document skipped')
        return
      }
      if (page.error) {
        const text = cutText(String(page.error), TEXT_LIMITS.message)
        control.fail(new ContentsError(text, page.errorCode === REPLY_TOO_LARGE ? WRONG_ANSWER : undefined))
        return
      }
      if (typeof page.total === 'number') total = page.total
      if (Array.isArray(page.items)) {
        try {
          for (const item of page.items) {
            if (item !== null && typeof item === 'object') positions.push(request.readItem(item))
          }
        } catch (e) {
          if (!(e instanceof WrongQuantityError)) throw e
          control.fail(new ContentsError(e.message, WRONG_ANSWER))
          return
        }
      }
      if (!silent) updateOpenDocument(request.documentId, page)
      if (page.final === false) {
        control.restartTimer(entry.limitMs)
        return
      }
      const known = knownPositionCount(request.documentId, silent)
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
      writeCachedDocument(request.documentId, positions)
      if (!silent) useDocumentStore().setCurrentPositions(request.documentId, positions)
      control.finish(positions)
    },
  })
}
