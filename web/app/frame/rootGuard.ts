// The one guard: which screen "/" opens.

export interface RootState {
  deviceAuthorized: boolean
  workerAuthorized: boolean
  hasSavedAccounts: boolean
}

export function rootTarget(state: RootState): string {
  if (state.deviceAuthorized) return state.workerAuthorized ? '/menu' : '/quick-login'
  return state.hasSavedAccounts ? '/quick-login' : '/device-auth'
}
