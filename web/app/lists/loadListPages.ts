// One run of a paged list load. Inventory systems limit how often the service
// may ask them, so a run takes one page per request up to a budget of rows,
// and an empty first page is not believed at once when rows were shown.
import { WRONG_ANSWER } from '../realtime'
import { pluralRu } from '../words/plural'

export type ListPhase = 'loading' | 'done' | 'limit' | 'empty' | 'failed' | 'cancelled'

export interface ListLoadProgress {
  type: string | null
  phase: ListPhase
  /** Ids received since the first page of this load. */
  loaded: number
  total?: number
  target?: number
  /** A further page can be asked for. */
  more: boolean
  note: string | null
  /** The failure of a first page. */
  error?: unknown
  running: boolean
}

export function initialListProgress(): ListLoadProgress {
  return { type: null, phase: 'done', loaded: 0, more: false, note: null, running: false }
}

/** One load: starts at the first page and may span several runs. */
export interface ListCursor {
  seen: Set<string>
  firstPage: boolean
  /** null once the list is complete. */
  nextOffset: number | null
  /** Rows of the type shown before the first page arrived. */
  knownAtStart: number
  total?: number
}

export function newListCursor(): ListCursor {
  return { seen: new Set(), firstPage: false, nextOffset: 0, knownAtStart: 0 }
}

export interface ListPage<T> {
  items: T[]
  total?: number
  nextOffset?: number
}

export interface ListRow {
  id: string
  unconfirmed?: boolean
}

export interface ListRunOptions<T extends ListRow, P extends ListPage<T>> {
  type: string
  cursor: ListCursor
  fetch(offset: number): Promise<P>
  /** The rows shown now. */
  read(): T[]
  write(rows: T[]): void
  /** Keeps the rows in the local cache. */
  save(rows: T[]): void
  cancelled(): boolean
  /** Counts a first page of this many rows; returns the empty first pages in a row. */
  countEmpty(received: number): number
  /** Rows this run may load. */
  limit: number
  onFirstPage?(page: P): void
  onProgress?(progress: ListLoadProgress): void
}

export const EMPTY_LIST_NOTE =
  'Список документов пришел пустым. Если в МоемСкладе документы есть, проверьте в личном кабинете, какие статусы выбраны для этого вида документов: показываются только они'

/** Failures whose own words are for the worker: an empty answer, one refused as too large or of the wrong shape. */
const TOLD_FAILURES = new Set(['EmptyAnswer', WRONG_ANSWER])

export function stoppedNote(loaded: number): string {
  const word = pluralRu(loaded, ['документ', 'документа', 'документов'])
  return `Загружено ${loaded} ${word}, дальше МойСклад не ответил. Нажмите «Загрузить еще», чтобы повторить`
}

function without<T extends ListRow>(row: T): T {
  if (!row.unconfirmed) return row
  const copy = { ...row }
  delete copy.unconfirmed
  return copy
}

function merge<T extends ListRow>(shown: T[], items: T[]): T[] {
  const rows = [...shown]
  const at = new Map(rows.map((row, i) => [row.id, i]))
  for (const item of items) {
    const index = at.get(item.id)
    if (index === undefined) {
      at.set(item.id, rows.length)
      rows.push(without(item))
    } else {
      rows[index] = without(item)
    }
  }
  return rows
}

export async function loadListPages<T extends ListRow, P extends ListPage<T>>(
  options: ListRunOptions<T, P>,
): Promise<ListLoadProgress> {
  const { cursor, limit } = options
  const seenAtStart = cursor.seen.size
  let budget = limit

  const report = (phase: ListPhase, extra: Partial<ListLoadProgress> = {}): ListLoadProgress => {
    const total = cursor.total
    const progress: ListLoadProgress = {
      type: options.type,
      phase,
      loaded: cursor.seen.size,
      more: cursor.nextOffset !== null && cursor.firstPage,
      note: null,
      running: phase === 'loading',
      ...extra,
    }
    if (total !== undefined) progress.total = total
    if (typeof total === 'number' && total > 0) progress.target = Math.min(total, seenAtStart + limit)
    options.onProgress?.(progress)
    return progress
  }

  report('loading')
  while (cursor.nextOffset !== null) {
    if (options.cancelled()) return report('cancelled')
    const firstOfLoad = !cursor.firstPage
    if (firstOfLoad) cursor.knownAtStart = options.read().length
    const offset = cursor.nextOffset
    let page: P
    try {
      page = await options.fetch(offset)
    } catch (error) {
      if (options.cancelled()) return report('cancelled')
      if (cursor.firstPage) return report('failed', { note: stoppedNote(cursor.seen.size) })
      const note = error instanceof Error && TOLD_FAILURES.has(error.name) ? error.message : null
      return report('failed', { error, note })
    }
    // A newer load owns the list now; this page must not overwrite it.
    if (options.cancelled()) return report('cancelled')

    if (firstOfLoad) {
      const emptyInRow = options.countEmpty(page.items.length)
      if (page.items.length === 0 && cursor.knownAtStart > 0 && emptyInRow < 2) {
        console.log(
          `[список] пустой ответ там, где было ${cursor.knownAtStart} документов — оставляем прежний список`,
        )
        return report('empty', { note: EMPTY_LIST_NOTE })
      }
      cursor.firstPage = true
    }

    for (const item of page.items) cursor.seen.add(item.id)
    if (typeof page.total === 'number') cursor.total = page.total
    budget -= page.items.length

    const finished = page.nextOffset === undefined || page.nextOffset <= offset
    let rows = merge(options.read(), page.items)
    if (finished) {
      rows = rows.filter((row) => cursor.seen.has(row.id))
      cursor.nextOffset = null
    } else {
      cursor.nextOffset = page.nextOffset!
    }

    options.write(rows)
    if (cursor.seen.size > 0 || cursor.knownAtStart === 0) {
      const confirmed = rows.filter((row) => !row.unconfirmed)
      const unconfirmed = rows.filter((row) => row.unconfirmed).map(without)
      options.save([...confirmed, ...unconfirmed])
    }
    if (firstOfLoad) options.onFirstPage?.(page)

    if (finished) return report('done')
    if (budget <= 0) return report('limit')
    report('loading')
  }
  return report('done')
}
