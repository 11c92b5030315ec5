// What the floors above add to finishing: the scenario run after success,
// and the screen shown with the finish panel after it. Until they register,
// finishing goes without them.
import type { Component } from 'vue'
import type { CompletionAnswer } from '../documents/completeDocument'
import { hookRegistry } from '../hooks/registry'
import type { WorkSession } from '../workplace/workSession'

export interface FinishingHooks {
  /** After success; true when a scenario run is shown and the screen stays. */
  scenarioStarted(session: WorkSession, answer: CompletionAnswer, answeredLabels: string[]): boolean
  /** Shown with the finish panel for what follows a finished document; given the session, it emits leave to go back. */
  afterFinish: Component | null
}

const defaults: FinishingHooks = {
  scenarioStarted: () => false,
  afterFinish: null,
}

const registry = hookRegistry('finishing', defaults)

export const finishingHooks = registry.hooks
export const configureFinishing = registry.configure
export const resetFinishingHooks = registry.reset
