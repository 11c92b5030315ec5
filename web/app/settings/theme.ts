// Theme and interface scale on the page's root element.
import type { ThemeMode } from './model'

const DARK_QUERY = '(prefers-color-scheme: dark)'
let stopFollowing: (() => void) | null = null

function root(): HTMLElement | null {
  return globalThis.document?.documentElement ?? null
}

/** "dark" and "light" are set as they are; "system" follows the desktop's preference until changed. */
export function applyThemeMode(mode: ThemeMode): void {
  stopFollowing?.()
  stopFollowing = null
  const element = root()
  if (!element) return
  if (mode !== 'system') {
    element.dataset.theme = mode
    return
  }
  const query = globalThis.matchMedia?.(DARK_QUERY)
  const apply = () => {
    element.dataset.theme = query?.matches ? 'dark' : 'light'
  }
  apply()
  if (!query) return
  query.addEventListener('change', apply)
  stopFollowing = () => query.removeEventListener('change', apply)
}

export function applyUiScale(scale: number): void {
  root()?.style.setProperty('--ui-zoom', String(scale))
}
