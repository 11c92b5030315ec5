// What later parts of the application add to the workplace: the cached
// contents of the list cache, the on-device assortment copy, marking-code
// checks, finishing and the Ozon bar. Each registers here at start-up;
// until then the workplace simply goes without.
import type { Component } from 'vue'
import type { LocalItem } from '../scanning/missingCode'
import type { DocumentPosition, StockDocument } from '../documents/records'
import type { WorkSession } from './workSession'

export interface CachedContents {
  cachedAt: number
  positions: DocumentPosition[]
}

export interface WorkplaceHooks {
  cachedContents(documentId: string): CachedContents | null
  findLocalAssortment(code: string): Promise<LocalItem | null>
  ensureAssortmentLoaded(): void
  /** Queues a scanned marking code for the service's check. */
  queueMarkCheck(code: string): void
  /** Drops marking-code checks not sent yet, when the screen closes. */
  dropPendingMarkChecks(): void
  /** After a counted scan or a plus/minus: finishing may start by itself. */
  afterCount(session: WorkSession): void
  /** The document is shown; e.g. a label is fetched ahead. */
  documentShown(document: StockDocument): void
  /** Shown under the work area with the session and the way back (the finish button and its dialogs). */
  panel: Component | null
  /** Whether positions offer their edit button in this session. */
  positionEditVisible(session: WorkSession): boolean
  /** Shown with the session and the position being edited (null when none); emits close. */
  positionEditor: Component | null
}

const defaults: WorkplaceHooks = {
  cachedContents: () => null,
  findLocalAssortment: async () => null,
  ensureAssortmentLoaded: () => {},
  queueMarkCheck: () => {},
  dropPendingMarkChecks: () => {},
  afterCount: () => {},
  documentShown: () => {},
  panel: null,
  positionEditVisible: () => false,
  positionEditor: null,
}

export const workplaceHooks: WorkplaceHooks = { ...defaults }

export function configureWorkplace(given: Partial<WorkplaceHooks>): void {
  Object.assign(workplaceHooks, given)
}

/** Back to the defaults; for tests. */
export function resetWorkplaceHooks(): void {
  Object.assign(workplaceHooks, defaults)
}
