// What the dialogs need from the rest of the application, set once at start.
import { hookRegistry } from '../hooks/registry'

export interface DialogHooks {
  /** A scanned code was refused over a question: the worker hears it as any refused scan. */
  scanRefused(): void
}

const registry = hookRegistry<DialogHooks>('dialogs', { scanRefused: () => {} })

export const dialogHooks = registry.hooks
export const configureDialogs = registry.configure
