// The service's assortment download (assortmentSync): every good with its
// change time, removals remembered with theirs, pages cut by a cursor, and
// "too-soon" answers while the inventory system asks to wait. A first page
// fixes the time of the whole run, so that goods changed meanwhile come with
// the next incremental run instead of shifting the pages of this one.
import { Buffer } from 'node:buffer'

const MAX_PAGE = 1000

function defaults() {
  return {
    items: new Map(),
    removals: [],
    tooSoon: 0,
    retryAfterSec: 0.05,
    pageSize: MAX_PAGE,
  }
}

function encodeCursor(value) {
  return Buffer.from(JSON.stringify(value)).toString('base64url')
}

function decodeCursor(text) {
  try {
    const value = JSON.parse(Buffer.from(String(text), 'base64url').toString('utf8'))
    return Number.isInteger(value?.offset) && typeof value.serverTime === 'string' ? value : null
  } catch {
    return null
  }
}

export function createAssortmentSync() {
  let state = defaults()
  let lastMs = 0

  // Strictly growing times, so that every change lies after the run that preceded it.
  function stamp() {
    lastMs = Math.max(Date.now(), lastMs + 1)
    return new Date(lastMs).toISOString()
  }

  function good(raw) {
    return {
      assortmentId: String(raw.assortmentId),
      name: raw.name ?? '',
      code: raw.code ?? '',
      article: raw.article ?? '',
      barcodes: Array.isArray(raw.barcodes) ? raw.barcodes : [],
      markable: raw.markable === true,
      updatedAt: typeof raw.updatedAt === 'string' ? raw.updatedAt : stamp(),
    }
  }

  function put(list) {
    for (const raw of list) {
      const item = good(raw)
      state.items.set(item.assortmentId, item)
      state.removals = state.removals.filter((r) => r.assortmentId !== item.assortmentId)
    }
  }

  // The goods of a run in their order, kept while nothing changes: sorting
  // every good again for each page made long runs slow to serve.
  let ordered = null

  function changedIn(run, inRun) {
    const key = `${run.since}|${run.serverTime}`
    if (ordered?.key !== key) {
      const list = [...state.items.values()]
        .filter((item) => inRun(item.updatedAt))
        .sort(
          (a, b) => a.updatedAt.localeCompare(b.updatedAt) || a.assortmentId.localeCompare(b.assortmentId),
        )
      ordered = { key, list }
    }
    return ordered.list
  }

  function sync(p) {
    if (state.tooSoon > 0) {
      state.tooSoon -= 1
      return { errorCode: 'too-soon', retryAfterSec: state.retryAfterSec }
    }
    const asked = Number.isInteger(p.limit) && p.limit > 0 ? p.limit : MAX_PAGE
    const limit = Math.min(asked, MAX_PAGE, state.pageSize)
    let run
    if (p.cursor !== undefined) {
      run = decodeCursor(p.cursor)
      if (!run) return { error: 'unknown cursor', errorCode: 'invalid' }
    } else {
      run = { since: typeof p.since === 'string' ? p.since : null, offset: 0, serverTime: stamp() }
    }
    const inRun = (at) => (run.since === null || at > run.since) && at <= run.serverTime
    const changed = changedIn(run, inRun)
    const answer = {
      items: changed.slice(run.offset, run.offset + limit),
      deleted:
        run.offset === 0 && run.since !== null
          ? state.removals.filter((r) => inRun(r.at)).map((r) => r.assortmentId)
          : [],
      serverTime: run.serverTime,
    }
    if (run.offset + limit < changed.length)
      answer.cursor = encodeCursor({ ...run, offset: run.offset + limit })
    return answer
  }

  return {
    answer: (c, p = {}) => (c === 'assortmentSync' ? [sync(p)] : null),
    /**
     * items: the whole assortment anew (removals remembered); put: goods added or
     * changed; remove: ids taken out; generate: {count, prefix} made-up goods;
     * tooSoon: how many next requests are told to wait; retryAfterSec; pageSize.
     */
    change(given) {
      ordered = null
      if (Array.isArray(given.items)) {
        const keep = new Set(given.items.map((i) => String(i.assortmentId)))
        const at = stamp()
        for (const id of state.items.keys()) if (!keep.has(id)) state.removals.push({ assortmentId: id, at })
        state.items = new Map([...state.items].filter(([id]) => keep.has(id)))
        put(given.items)
      }
      if (Array.isArray(given.put)) put(given.put)
      if (given.generate) {
        const { count = 0, prefix = 'g' } = given.generate
        const made = []
        for (let i = 1; i <= count; i++) {
          const n = String(i).padStart(6, '0')
          made.push({
            assortmentId: `${prefix}-${n}`,
            name: `Товар ${i}`,
            code: `${prefix.toUpperCase()}${n}`,
            article: `A-${i}`,
            barcodes: [`46${n.padStart(11, '0')}`],
          })
        }
        put(made)
      }
      if (Array.isArray(given.remove)) {
        const at = stamp()
        for (const id of given.remove.map(String)) {
          if (state.items.delete(id)) state.removals.push({ assortmentId: id, at })
        }
      }
      for (const key of ['tooSoon', 'retryAfterSec', 'pageSize']) {
        if (typeof given[key] === 'number') state[key] = given[key]
      }
    },
    state: () => ({
      items: [...state.items.values()].map((i) => ({ ...i })),
      removals: state.removals.map((r) => ({ ...r })),
      tooSoon: state.tooSoon,
      retryAfterSec: state.retryAfterSec,
      pageSize: state.pageSize,
    }),
    reset() {
      state = defaults()
      ordered = null
    },
  }
}
