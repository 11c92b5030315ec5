// Whether the worker folded the workplace's toolbar to icons; kept across
// documents on this device. A preference only: it may be lost.

export const TOOLBAR_KEY = 'varnoket:toolbarCollapsed'

export function readToolbarCollapsed(): boolean {
  try {
    return globalThis.localStorage.getItem(TOOLBAR_KEY) === '1'
  } catch {
    return false
  }
}

export function storeToolbarCollapsed(collapsed: boolean): void {
  try {
    globalThis.localStorage.setItem(TOOLBAR_KEY, collapsed ? '1' : '0')
  } catch {
    // A preference only.
  }
}
