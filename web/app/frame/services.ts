// What the frame shows but cannot import: the withdrawal question over
// every screen is a screen part, and app/ never reaches into views/.
// `views/screenParts.ts` plugs it in; until then the frame shows none.
import type { Component } from 'vue'
import { hookRegistry } from '../hooks/registry'

export interface FrameServices {
  /** The withdrawal question over every screen. */
  withdrawalDialog: Component | null
}

const defaults: FrameServices = { withdrawalDialog: null }

const registry = hookRegistry('frame services', defaults)

export const frameServices = registry.hooks
export const configureFrameServices = registry.configure
