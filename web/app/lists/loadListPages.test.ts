// The paged loader against a scripted service: budgets, ends of the list,
// empty first pages, deletions, failures and the rows it keeps.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { loadMoreLabel, progressText } from './cardText'
import {
  EMPTY_LIST_NOTE,
  loadListPages,
  newListCursor,
  type ListCursor,
  type ListLoadProgress,
  type ListPage,
} from './loadListPages'

interface Row {
  id: string
  unconfirmed?: boolean
  v?: number
}

const rows = (ids: string[], extra: Partial<Row> = {}): Row[] => ids.map((id) => ({ id, ...extra }))
const range = (n: number, prefix = 'd') => Array.from({ length: n }, (_, i) => `${prefix}${i}`)

/** A service listing these ids in pages; a page's nextOffset is present while more remain. */
function pagedService(ids: string[], pageSize: number) {
  const asked: number[] = []
  return {
    asked,
    async fetch(offset: number): Promise<ListPage<Row>> {
      asked.push(offset)
      const items = rows(ids.slice(offset, offset + pageSize))
      const next = offset + items.length
      return { items, total: ids.length, ...(next < ids.length ? { nextOffset: next } : {}) }
    },
  }
}

/** What the screen around a loader holds: shown rows, the cache, the empty-page count. */
function screen(shown: Row[] = []) {
  const state = {
    shown,
    saved: null as Row[] | null,
    writes: 0,
    emptyInRow: 0,
    firstPages: 0,
    reports: [] as ListLoadProgress[],
    cancelled: false,
  }
  const run = (
    cursor: ListCursor,
    fetch: (offset: number) => Promise<ListPage<Row>>,
    limit = 200,
  ): Promise<ListLoadProgress> =>
    loadListPages({
      type: 'order',
      cursor,
      fetch,
      limit,
      read: () => state.shown,
      write: (next) => {
        state.writes++
        state.shown = next
      },
      save: (next) => (state.saved = next),
      cancelled: () => state.cancelled,
      countEmpty: (received) => (state.emptyInRow = received === 0 ? state.emptyInRow + 1 : 0),
      onFirstPage: () => state.firstPages++,
      onProgress: (p) => state.reports.push(p),
    })
  return { state, run }
}

beforeEach(() => {
  vi.spyOn(console, 'log').mockImplementation(() => {})
})
afterEach(() => vi.restoreAllMocks())

describe('budget and the end of the list', () => {
  it('a limit of 200 with pages of 100 stops after two pages and offers the rest', async () => {
    const service = pagedService(range(450), 100)
    const { state, run } = screen()
    const cursor = newListCursor()

    const first = await run(cursor, service.fetch)
    expect(service.asked).toEqual([0, 100])
    expect(first).toMatchObject({ phase: 'limit', loaded: 200, total: 450, target: 200, more: true })
    expect(loadMoreLabel(first)).toBe('Загрузить еще 250')
    expect(state.shown).toHaveLength(200)
    expect(progressText(state.reports.at(-2)!)).toBe('Загружено 100 из 200 (всего 450)…')

    const second = await run(cursor, service.fetch)
    expect(second).toMatchObject({ phase: 'limit', loaded: 400, target: 400 })
    const third = await run(cursor, service.fetch)
    expect(third).toMatchObject({ phase: 'done', loaded: 450, target: 450, more: false })
    expect(loadMoreLabel(third)).toBe('Загрузить еще 0')
    expect(service.asked).toEqual([0, 100, 200, 300, 400])
    expect(state.firstPages).toBe(1)
  })

  it.each([
    { name: 'a nextOffset equal to the offset asked', next: (offset: number) => offset },
    { name: 'a nextOffset below the offset asked', next: () => 0 },
    { name: 'no nextOffset', next: () => undefined },
  ])('$name ends the load as complete', async ({ next }) => {
    const { state, run } = screen(rows(['gone']))
    const fetch = vi.fn(async (offset: number) => ({ items: rows(['a', 'b']), nextOffset: next(offset) }))
    const result = await run(newListCursor(), fetch)
    expect(fetch).toHaveBeenCalledTimes(1)
    expect(result).toMatchObject({ phase: 'done', more: false })
    expect(result).not.toHaveProperty('target')
    expect(state.shown.map((r) => r.id)).toEqual(['a', 'b'])
  })
})

describe('an empty first page', () => {
  it('is distrusted once while rows are shown, believed the second time', async () => {
    const { state, run } = screen(rows(range(15)))
    const empty = async () => ({ items: [], total: 0 })

    const once = await run(newListCursor(), empty)
    expect(once).toMatchObject({ phase: 'empty', note: EMPTY_LIST_NOTE, more: false })
    expect(state.shown).toHaveLength(15)
    expect(state.writes).toBe(0)
    expect(console.log).toHaveBeenCalledWith(
      '[список] пустой ответ там, где было 15 документов — оставляем прежний список',
    )

    const twice = await run(newListCursor(), empty)
    expect(twice.phase).toBe('done')
    expect(state.shown).toEqual([])
  })

  it('is believed at once when nothing was shown, and a full page resets the count', async () => {
    const { state, run } = screen()
    expect((await run(newListCursor(), async () => ({ items: [] }))).phase).toBe('done')
    expect(state.saved).toEqual([])
    state.shown = rows(['a'])
    state.emptyInRow = 1
    await run(newListCursor(), async () => ({ items: rows(['a']) }))
    expect(state.emptyInRow).toBe(0)
    expect((await run(newListCursor(), async () => ({ items: [] }))).phase).toBe('empty')
  })
})

describe('rows the service no longer lists', () => {
  it('are removed when a load completes, not after a run stopped by its budget', async () => {
    const service = pagedService(['a', 'b', 'c', 'd'], 2)
    const { state, run } = screen(rows(['x', 'a', 'b']))
    const cursor = newListCursor()
    expect((await run(cursor, service.fetch, 2)).phase).toBe('limit')
    expect(state.shown.map((r) => r.id)).toEqual(['x', 'a', 'b'])
    expect((await run(cursor, service.fetch, 2)).phase).toBe('done')
    expect(state.shown.map((r) => r.id)).toEqual(['a', 'b', 'c', 'd'])
  })

  it('cached rows are replaced in place, new ones appended, and the cache keeps confirmed rows first', async () => {
    const { state, run } = screen(rows(['x', 'a', 'y'], { unconfirmed: true, v: 0 }))
    const page = async () => ({
      items: [
        { id: 'a', v: 1 },
        { id: 'n', v: 1 },
      ],
      nextOffset: 2,
      total: 5,
    })
    expect((await run(newListCursor(), page, 2)).phase).toBe('limit')
    expect(state.shown).toEqual([
      { id: 'x', unconfirmed: true, v: 0 },
      { id: 'a', v: 1 },
      { id: 'y', unconfirmed: true, v: 0 },
      { id: 'n', v: 1 },
    ])
    expect(state.saved!.map((r) => r.id)).toEqual(['a', 'n', 'x', 'y'])
    expect(state.saved!.some((r) => r.unconfirmed)).toBe(false)
  })
})

describe('failures and cancelling', () => {
  const empty = Object.assign(new Error('Состав не пришел'), { name: 'EmptyAnswer' })
  it.each([
    { name: 'a plain failure of the first page', error: new Error('timeout'), note: null },
    { name: 'an EmptyAnswer failure of the first page', error: empty, note: 'Состав не пришел' },
  ])('$name keeps the shown list and reports the error', async ({ error, note }) => {
    const { state, run } = screen(rows(['a'], { unconfirmed: true }))
    const result = await run(newListCursor(), () => Promise.reject(error))
    expect(result).toMatchObject({ phase: 'failed', error, note, running: false })
    expect(state.shown).toEqual(rows(['a'], { unconfirmed: true }))
  })

  it('a failure after accepted pages tells how many arrived and offers to go on', async () => {
    const service = pagedService(range(5), 2)
    const { run } = screen()
    const cursor = newListCursor()
    let calls = 0
    const result = await run(cursor, (offset) =>
      ++calls === 2 ? Promise.reject(new Error('x')) : service.fetch(offset),
    )
    expect(result).toMatchObject({
      phase: 'failed',
      more: true,
      note: 'Загружено 2 документа, дальше МойСклад не ответил. Нажмите «Загрузить еще», чтобы повторить',
    })
    expect(result).not.toHaveProperty('error')
    expect((await run(cursor, service.fetch)).phase).toBe('done')
  })

  it('a page that arrives after the load was cancelled writes nothing', async () => {
    const { state, run } = screen(rows(['a']))
    const result = await run(newListCursor(), async () => {
      state.cancelled = true
      return { items: rows(['b']) }
    })
    expect(result.phase).toBe('cancelled')
    expect(state.writes).toBe(0)
    expect(state.shown).toEqual(rows(['a']))
  })
})
