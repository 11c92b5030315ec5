// Fetches the contents of the first few documents of a fresh list in the
// background, so that they open without a connection later. Gently: idle
// time only, one at a time, seconds apart, and never when already cached.
import { loadDocumentContents } from '../documents/contents'
import type { StockDocument } from '../documents/records'
import { useSocketStore } from '../realtime'
import { cachedDocumentTime } from '../documents/dataCache'

export const PREFETCH_DOCUMENTS = 3
export const PREFETCH_FRESH_MS = 60 * 60 * 1000
export const PREFETCH_IDLE_LIMIT_MS = 3000
export const PREFETCH_FALLBACK_DELAY_MS = 1500
export const PREFETCH_SPACING_MS = 3000

let running: { cancelled: boolean } | null = null

/** Documents worth fetching: not completed, among the first three, not cached within the hour. */
export function prefetchCandidates(documents: readonly StockDocument[], now = Date.now()): StockDocument[] {
  return documents
    .filter((d) => d.status !== 'completed')
    .slice(0, PREFETCH_DOCUMENTS)
    .filter((d) => {
      const cachedAt = cachedDocumentTime(d.id, now)
      return cachedAt === null || now - cachedAt > PREFETCH_FRESH_MS
    })
}

function whenIdle(): Promise<void> {
  return new Promise((resolve) => {
    if (typeof globalThis.requestIdleCallback === 'function')
      globalThis.requestIdleCallback(() => resolve(), { timeout: PREFETCH_IDLE_LIMIT_MS })
    else setTimeout(resolve, PREFETCH_FALLBACK_DELAY_MS)
  })
}

const pause = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms))

export function cancelPrefetch(): void {
  if (running) running.cancelled = true
  running = null
}

/** Starts the background fetch of the first page's contents; resolves when it ends. */
export async function prefetchContents(firstPage: readonly StockDocument[]): Promise<void> {
  cancelPrefetch()
  const candidates = prefetchCandidates(firstPage)
  if (candidates.length === 0) return
  const run = { cancelled: false }
  running = run
  const socket = useSocketStore()
  const stopped = () => run.cancelled || !socket.isConnected
  let fetched = 0
  await whenIdle()
  for (const [i, document] of candidates.entries()) {
    if (i > 0) await pause(PREFETCH_SPACING_MS)
    if (stopped()) break
    try {
      await loadDocumentContents(document.id, document.type, { silent: true })
      fetched++
    } catch {
      // A background copy is a convenience; the worker opens the document anyway.
    }
  }
  if (fetched > 0) console.log(`[prefetch] докачано составов: ${fetched} из ${candidates.length}`)
  if (running === run) running = null
}
