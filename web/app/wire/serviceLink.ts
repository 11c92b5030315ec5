// Which links from the service the program may load itself (a label, a goods
// photo): https only, so that nothing travels in the clear, and no user part,
// which only serves to make an address look like one of another host and
// would hand its name and password to whoever answers 401.
import { hasUserInfo } from '../shell/userInfo'

export type ServiceLinkRefusal = 'unreadable' | 'scheme' | 'userInfo'

export type ServiceLinkCheck =
  { url: URL; refusal?: undefined } | { url?: undefined; refusal: ServiceLinkRefusal }

function parse(text: string, base: string): URL | null {
  try {
    return new URL(text)
  } catch {
    try {
      return new URL(text, base)
    } catch {
      return null
    }
  }
}

/** Reads the link as an absolute address, else against `base`, and checks it against the rule. */
export function checkServiceLink(text: string, base: string): ServiceLinkCheck {
  const url = parse(text, base)
  if (!url) return { refusal: 'unreadable' }
  if (url.protocol !== 'https:') return { refusal: 'scheme' }
  if (hasUserInfo(url.href)) return { refusal: 'userInfo' }
  return { url }
}
