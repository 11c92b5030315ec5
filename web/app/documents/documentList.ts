// The paged list of documents of one type, one exchange at a time.
import { buildPayload, catalogue } from '../catalogue/catalogue'
import { REPLY_TOO_LARGE, WRONG_ANSWER, pagedExchange, serialChain } from '../realtime'
import { messageOf } from '../words/messageOf'
import { isRecord } from '../wire/fields'
import { TEXT_LIMITS, boundedText, cutText } from '../wire/textBounds'

export interface DocumentListRequest {
  type: string
  stage?: string[]
  offset?: number
  maxPages?: number
  source?: string
}

export interface DocumentListAnswer {
  items: Record<string, unknown>[]
  total?: number
  nextOffset?: number
  ozonConfigured?: boolean
}

/** A failed list exchange; keeps what arrived before the failure. */
export class DocumentListError extends Error {
  errorCode?: string
  /** The service's own explanation beside its code, when it sent one. */
  serviceMessage?: string
  partialItems: Record<string, unknown>[] = []
}

/** What the worker is told when the account works without the inventory system a step needs. */
export const MS_NOT_CONNECTED = 'Для этого нужен МойСклад'

/** A refusal's error text, with the service's "no inventory system" said plainly. */
export function msRefusalText(errorCode: unknown, error: string): string {
  if (errorCode === 'ms-not-connected' || /МойСклад не подключ[её]н/i.test(error)) return MS_NOT_CONNECTED
  return error
}

/** What the worker is told when a list answer is not of the catalogue's shape. */
export const WRONG_LIST_SHAPE = 'Сервис прислал список не того вида — он не принят'

/**
 * The page's rows, or none when the page cannot be read as one: its items
 * are not a list. A member that is not a record is no document and is left out.
 */
function itemsOf(page: Record<string, unknown>): Record<string, unknown>[] | null {
  const items = page.items
  return Array.isArray(items) ? items.filter(isRecord) : null
}

/**
 * A count or offset of the last page, read only when it is one: null is the
 * usual "no next page", and a text or a number no list can have says nothing.
 */
function countOf(value: unknown): number | undefined {
  return typeof value === 'number' && Number.isSafeInteger(value) && value >= 0 ? value : undefined
}

const chain = serialChain()

export function getDocumentList(request: DocumentListRequest): Promise<DocumentListAnswer> {
  return chain(() => listExchange(request))
}

function listExchange(request: DocumentListRequest): Promise<DocumentListAnswer> {
  const entry = catalogue.getDocumentList
  const offset = request.offset ?? 0
  const gathered: Record<string, unknown>[] = []
  const seen = new Set<unknown>()
  return pagedExchange<DocumentListAnswer>({
    name: 'getDocumentList',
    replyName: entry.reply,
    payload: buildPayload('getDocumentList', {
      type: request.type,
      pages: true,
      stage: request.stage,
      offset: offset > 0 ? offset : undefined,
      maxPages: request.maxPages,
      source: request.source,
    }),
    firstLimitMs: offset === 0 ? entry.firstPageLimitMs : entry.limitMs,
    isLastPage: (page) => Boolean(page.error) || endsAnswer(page),
    decorateFailure(error) {
      const failure = error instanceof DocumentListError ? error : new DocumentListError(messageOf(error))
      failure.partialItems = [...gathered]
      return failure
    },
    onPage({ p: page }, control) {
      if (page.error) {
        const error = cutText(String(page.error), TEXT_LIMITS.message)
        const failure = new DocumentListError(msRefusalText(page.errorCode, error))
        if (page.errorCode === REPLY_TOO_LARGE) failure.name = WRONG_ANSWER
        if (page.errorCode !== undefined)
          failure.errorCode = cutText(String(page.errorCode), TEXT_LIMITS.short)
        const message = boundedText(page.message, 'message').trim()
        if (message) failure.serviceMessage = message
        control.fail(failure)
        return
      }
      const items = itemsOf(page)
      if (items === null) {
        console.warn('[список] ответ не того вида:', Object.keys(page).slice(0, 10))
        const failure = new DocumentListError(WRONG_LIST_SHAPE)
        failure.name = WRONG_ANSWER
        control.fail(failure)
        return
      }
      for (const item of items) {
        if (item.id !== undefined && seen.has(item.id)) continue
        seen.add(item.id)
        gathered.push(item)
      }
      if (!endsAnswer(page)) {
        control.restartTimer(entry.limitMs)
        return
      }
      const answer: DocumentListAnswer = { items: gathered }
      const total = countOf(page.total)
      if (total !== undefined) answer.total = total
      const nextOffset = countOf(page.nextOffset)
      if (nextOffset !== undefined) answer.nextOffset = nextOffset
      if (typeof page.ozonConfigured === 'boolean') answer.ozonConfigured = page.ozonConfigured
      control.finish(answer)
    },
  })
}

function endsAnswer(page: Record<string, unknown>): boolean {
  return page.final === true || (page.final === undefined && page.offset === undefined)
}
