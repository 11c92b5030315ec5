import { insideShell } from '../shell/invoke'

/** True when the page runs inside the application shell. */
export function isDesktopApp(): boolean {
  return insideShell()
}

export const BROWSER_REFUSAL = 'Печать работает только в установленном приложении, в браузере недоступна'

export function requireDesktopApp(): void {
  if (!isDesktopApp()) throw new Error(BROWSER_REFUSAL)
}
