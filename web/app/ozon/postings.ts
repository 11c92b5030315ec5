// Ozon postings as the page keeps them: the posting-number rule, reading the
// service's posting list, matching postings to the documents of a list and
// the texts that describe them.
import { pluralRu } from '../words/plural'
import { isRecord } from '../wire/fields'
import { TEXT_LIMITS, boundedText, cutText } from '../wire/textBounds'

export interface OzonPosting {
  postingNumber: string
  /** Ozon's status code; may be empty. */
  status: string
  labelUrl: string | null
  clientId?: string
  /** The print point the service named for this shop's labels. */
  shopPrinterId?: string
}

export interface Tone {
  tone: 'ok' | 'warning' | 'error'
  text: string
}

/** 6 to 14 digits, "-", 4 digits, "-", 1 or 2 digits, not inside a longer run of digits. */
const POSTING_NUMBER = /(?<!\d)\d{6,14}-\d{4}-\d{1,2}(?!\d)/

export function postingNumberOf(text: string): string | null {
  return POSTING_NUMBER.exec(text)?.[0] ?? null
}

export function looksLikePosting(text: string): boolean {
  return postingNumberOf(text) !== null
}

const STATUS_NAMES: Record<string, string> = {
  awaiting_registration: 'ожидает регистрации',
  acceptance_in_progress: 'идет приемка',
  awaiting_approve: 'ожидает подтверждения',
  awaiting_packaging: 'ожидает сборки',
  awaiting_deliver: 'ожидает отгрузки',
  arbitration: 'арбитраж',
  client_arbitration: 'клиентский арбитраж',
  delivering: 'доставляется',
  driver_pickup: 'у водителя',
  delivered: 'доставлен',
  cancelled: 'отменен',
  not_accepted: 'не принят',
}

export function ozonStatusName(code: string): string {
  return Object.hasOwn(STATUS_NAMES, code) ? STATUS_NAMES[code]! : code
}

export function isCancelled(status: string): boolean {
  const code = status.trim().toLowerCase()
  return code === 'cancelled' || code === 'not_accepted'
}

export function ordersWord(n: number): string {
  return pluralRu(n, ['заказ', 'заказа', 'заказов'])
}

/** The client id in a posting document's id "ozon:<clientId>:<posting>". */
export function clientIdOfDocumentId(id: string): string | undefined {
  if (!id.startsWith('ozon:')) return undefined
  const rest = id.slice('ozon:'.length)
  const end = rest.indexOf(':')
  return end < 0 ? undefined : rest.slice(0, end)
}

/** The longest label link kept; a longer one is no link a label host gives. */
const MAX_LINK_LENGTH = 8192

/** A label link as the service sent it, or none when it is no text or longer than any link. */
export function labelLinkOf(value: unknown): string | null {
  return typeof value === 'string' && value !== '' && value.length <= MAX_LINK_LENGTH ? value : null
}

function field(item: Record<string, unknown>, ...keys: string[]): unknown {
  for (const key of keys) if (Object.hasOwn(item, key) && item[key] !== undefined) return item[key]
  return undefined
}

/** The valid postings of an ozonPostings answer's list. */
export function parsePostings(list: unknown): OzonPosting[] {
  if (!Array.isArray(list)) return []
  const out: OzonPosting[] = []
  for (const item of list) {
    if (!isRecord(item)) continue
    const number = field(item, 'postingNumber', 'posting_number')
    if (typeof number !== 'string' || !number.trim()) continue
    const status = field(item, 'status')
    const labelUrl = field(item, 'labelUrl', 'label_url')
    out.push({
      postingNumber: cutText(number.trim(), TEXT_LIMITS.short),
      status: typeof status === 'string' ? cutText(status, TEXT_LIMITS.short) : '',
      labelUrl: labelLinkOf(labelUrl),
    })
  }
  return out
}

export interface PostingMatch {
  matched: Map<string, OzonPosting>
  /** Documents whose number holds a posting number no posting has. */
  withoutPosting: number
  /** Postings no document took. */
  withoutDocument: number
}

export function matchPostings(
  documents: readonly { id: string; number: string }[],
  postings: readonly OzonPosting[],
): PostingMatch {
  const byKey = new Map<string, OzonPosting>()
  for (const posting of postings) {
    byKey.set(postingNumberOf(posting.postingNumber) ?? posting.postingNumber.trim(), posting)
  }
  const matched = new Map<string, OzonPosting>()
  const taken = new Set<string>()
  let withoutPosting = 0
  for (const document of documents) {
    const key = postingNumberOf(document.number)
    if (key === null) continue
    const posting = byKey.get(key)
    if (posting) {
      matched.set(document.id, posting)
      taken.add(key)
    } else {
      withoutPosting++
    }
  }
  const withoutDocument = [...byKey.keys()].filter((key) => !taken.has(key)).length
  return { matched, withoutPosting, withoutDocument }
}

export function postingsSummary(matched: number, withoutDocument: number): string {
  if (matched === 0 && withoutDocument === 0) return 'Заказов Ozon, ожидающих сборку, не нашлось'
  if (matched === 0) {
    return `Ozon отдал ${withoutDocument} ${ordersWord(withoutDocument)}, но ни один не совпал с отгрузками в списке — проверьте склад и дату`
  }
  const parts = [`Найдено ${matched} ${ordersWord(matched)} Ozon`, 'этикетки запрашиваются при сборке']
  if (withoutDocument > 0) parts.push(`${withoutDocument} без отгрузки в МоемСкладе`)
  return parts.join(', ')
}

export interface PostingView {
  title: string
  labelReady: boolean
  status: string
  cancelled: boolean
}

export function postingView(posting: OzonPosting): PostingView {
  const status = ozonStatusName(posting.status)
  const labelReady = posting.labelUrl !== null
  const label = labelReady ? 'этикетка готова' : 'этикетка запросится при сборке'
  return {
    title: `Заказ Ozon ${posting.postingNumber} · ${status} · ${label}`,
    labelReady,
    status,
    cancelled: isCancelled(posting.status),
  }
}

export const PROBE_ROWS = 5

export interface ProbeView extends Tone {
  rows: { postingNumber: string; status: string }[]
  more: number
}

/** What the connection check shows for an ozonPostings answer. */
export function ozonProbeView(answer: Record<string, unknown>): ProbeView {
  const none = { rows: [], more: 0 }
  if (answer.error)
    return { tone: 'error', text: `Ozon не ответил: ${boundedText(answer.error, 'message')}`, ...none }
  if (answer.configured === false) {
    return {
      tone: 'warning',
      text: 'Магазин Ozon не подключен — ключи вводятся в личном кабинете, в настройках аккаунта',
      ...none,
    }
  }
  const postings = parsePostings(answer.postings)
  const n = postings.length
  if (n === 0) return { tone: 'ok', text: 'Связь есть, заказов в ожидании сборки сейчас нет', ...none }
  let text = `Связь есть: в ожидании сборки — ${n} ${ordersWord(n)}`
  if (answer.incomplete) text += ', показаны не все — Ozon отдал первую страницу'
  return {
    tone: 'ok',
    text,
    rows: postings
      .slice(0, PROBE_ROWS)
      .map((p) => ({ postingNumber: p.postingNumber, status: ozonStatusName(p.status) })),
    more: Math.max(0, n - PROBE_ROWS),
  }
}

export type PostingAction = 'ship' | 'label'

export function postingActions(status: string | undefined): PostingAction[] {
  if (status === 'awaiting_packaging') return ['ship']
  if (status === 'awaiting_deliver') return ['label']
  return []
}

export function shipsOnCompletion(documentId: string, status: string | undefined): boolean {
  return documentId.startsWith('ozon:') && status === 'awaiting_packaging'
}
