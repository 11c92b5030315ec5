// What reading a document's contents needs from the open document and the
// list cache. The document store and the cache register at start-up; until
// then contents are read and handed back without them.
import { hookRegistry } from '../hooks/registry'

export interface DocumentPatch {
  stage: string
  collector?: unknown
  checker?: unknown
  startedAt?: unknown
}

export interface ContentsHooks {
  /** Number of positions already held for a document (the cached copy when silent). */
  knownPositionCount(documentId: string, silent: boolean): number
  cachePositions(documentId: string, positions: unknown[]): void
  /** Applies a contents page's stage to the open document of that id. */
  updateCurrentDocument(documentId: string, patch: DocumentPatch): void
  setCurrentPositions(documentId: string, positions: unknown[]): void
}

const defaults: ContentsHooks = {
  knownPositionCount: () => 0,
  cachePositions: () => {},
  updateCurrentDocument: () => {},
  setCurrentPositions: () => {},
}

const registry = hookRegistry('document contents', defaults)

export const contentsHooks = registry.hooks
export const configureContents = registry.configure
export const resetContentsHooks = registry.reset
