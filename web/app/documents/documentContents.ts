// The contents of one document, read page by page from subscribeDocument.
import { buildPayload, catalogue } from '../catalogue/catalogue'
import { contentsHooks as hooks } from './contentsHooks'
import { pagedExchange, serialChain } from '../realtime'

export interface ContentsRequest<T> {
  documentId: string
  type: string
  /** A background refresh: the open document is left alone. */
  silent?: boolean
  /** Turns one answer item into the caller's record. */
  readItem(item: Record<string, unknown>): T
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

const chain = serialChain()

export function fetchDocumentProducts<T>(request: ContentsRequest<T>): Promise<T[]> {
  return chain(() => contentsExchange(request))
}

function contentsExchange<T>(request: ContentsRequest<T>): Promise<T[]> {
  const entry = catalogue.subscribeDocument
  const silent = request.silent === true
  const positions: T[] = []
  let total: number | undefined
  return pagedExchange<T[]>({
    name: 'subscribeDocument',
    replyName: entry.reply,
    payload: buildPayload('subscribeDocument', { documentId: request.documentId, type: request.type }),
    firstLimitMs: entry.limitMs,
    isLastPage: (page) => Boolean(page.error) || page.final !== false,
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
      if (Array.isArray(page.items)) {
        for (const item of page.items) {
          if (item !== null && typeof item === 'object') positions.push(request.readItem(item))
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
