// What later parts add to finishing: the withdrawal question of the
// marking system, sending marking checks still waiting, the scenario run
// after success and the Ozon shipment. Until they register, finishing goes
// without them.
import type { Component } from 'vue'
import type { CompletionAnswer } from '../documents/completeDocument'
import type { StockDocument } from '../documents/records'
import { hookRegistry } from '../hooks/registry'
import type { WorkSession } from '../workplace/workSession'

export interface WithdrawalQuestion {
  title: string
  text: string
  note?: string
  declineLabel: string
  confirmLabel: string
}

export interface FinishingHooks {
  /** The question to ask before finishing, or null when it does not apply. */
  withdrawalQuestion(session: WorkSession): WithdrawalQuestion | null
  /** What the completion carries for the worker's answer (nothing when not asked). */
  withdrawPayload(session: WorkSession, answer: boolean | null): { withdraw?: boolean }
  /** Sends marking checks still waiting in the batch. */
  flushMarkChecks(): Promise<void>
  /** After success; true when a scenario run is shown and the screen stays. */
  scenarioStarted(session: WorkSession, answer: CompletionAnswer, answeredLabels: string[]): boolean
  /** The document was completed; e.g. an Ozon posting is shipped. */
  documentCompleted(document: StockDocument): Promise<void>
  /** Shown with the finish panel for what follows a finished document; given the session, it emits leave to go back. */
  afterFinish: Component | null
}

const defaults: FinishingHooks = {
  withdrawalQuestion: () => null,
  withdrawPayload: () => ({}),
  flushMarkChecks: async () => {},
  scenarioStarted: () => false,
  documentCompleted: async () => {},
  afterFinish: null,
}

const registry = hookRegistry('finishing', defaults)

export const finishingHooks = registry.hooks
export const configureFinishing = registry.configure
export const resetFinishingHooks = registry.reset
