// Where demo mode keeps the account's rules and reference data. The demo
// domain plugs its store in; while demo mode is on nothing of this goes to
// the service.
import { frameServices } from '../frame/services'

export interface DemoRulesStore {
  appSettings(): { settings: unknown; msConnected: boolean }
  replaceAppSettings(settings: Record<string, unknown>): void
  reference(): unknown
}

let store: DemoRulesStore | null = null

export function plugDemoRules(given: DemoRulesStore | null): void {
  store = given
}

export function isDemo(): boolean {
  return frameServices.isDemoMode()
}

export function demoRules(): DemoRulesStore {
  if (!store) throw new Error('demo rules are not available')
  return store
}
