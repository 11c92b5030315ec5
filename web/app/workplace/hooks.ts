// What later parts of the application add to the workplace: the cached
// contents of the list cache, the on-device assortment copy, marking-code
// checks, finishing and the Ozon bar. Each registers here at start-up;
// until then the workplace simply goes without.
import type { Component } from 'vue'
import type { DocumentPosition } from '../documents/records'
import { hookRegistry } from '../hooks/registry'
import { noSessionHooks, type SessionHooks, type WorkSession } from './workSession'

export type { CachedContents } from './workSession'

export interface WorkplaceHooks extends SessionHooks {
  /** Shown under the work area with the session and the way back (the finish button and its dialogs). */
  panel: Component | null
  /** Whether positions offer their edit button in this session. */
  positionEditVisible(session: WorkSession): boolean
  /** Shown with the session and the position being edited (null when none); emits close. */
  positionEditor: Component | null
  /** Shown under the progress with the session (the Ozon bar). */
  bar: Component | null
  /** Whether the list's rows offer their label button in this session. */
  rowLabelVisible(session: WorkSession): boolean
  /** A row's label button was pressed. */
  rowLabel(session: WorkSession, position: DocumentPosition): void
}

const defaults: WorkplaceHooks = {
  ...noSessionHooks,
  panel: null,
  positionEditVisible: () => false,
  positionEditor: null,
  bar: null,
  rowLabelVisible: () => false,
  rowLabel: () => {},
}

const registry = hookRegistry('workplace', defaults)

export const workplaceHooks = registry.hooks
export const configureWorkplace = registry.configure
export const resetWorkplaceHooks = registry.reset
