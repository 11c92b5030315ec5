// What the screens add to finishing: the screen shown with the finish panel
// after a finished document. Until it is registered, finishing goes without.
import type { Component } from 'vue'
import { hookRegistry } from '../hooks/registry'

export interface FinishingHooks {
  /**
   * Shown with the finish panel for what follows a finished document; given
   * what the workplace made to follow it (`after`), it emits leave to go back.
   */
  afterFinish: Component | null
}

const defaults: FinishingHooks = {
  afterFinish: null,
}

const registry = hookRegistry('finishing', defaults)

export const finishingHooks = registry.hooks
export const configureFinishing = registry.configure
export const resetFinishingHooks = registry.reset
