// Activation links "tsd-auth://pin/<PIN>" handed over by the shell.
import type { Router } from 'vue-router'
import { listen } from '../shell/events'
import { insideShell } from '../shell/invoke'

export const DEEP_LINK_EVENT = 'deep-link://new-url'

/** The PIN of an activation link; empty for any other URL. */
export function pinFromLink(link: string): string {
  let url: URL
  try {
    url = new URL(link)
  } catch {
    return ''
  }
  if (url.protocol !== 'tsd-auth:' || url.host !== 'pin') return ''
  return decodeURIComponent(url.pathname.replace(/^\//, ''))
}

export async function subscribeDeepLinks(router: Router): Promise<void> {
  if (!insideShell()) return
  try {
    await listen<string[]>(DEEP_LINK_EVENT, (urls) => {
      for (const link of Array.isArray(urls) ? urls : []) {
        const pin = pinFromLink(String(link))
        if (pin) void router.replace({ path: '/device-auth', query: { autoPin: pin } })
      }
    })
  } catch (e) {
    console.warn('[app] подписка на ссылки входа не удалась:', e)
  }
}
