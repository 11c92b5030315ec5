// A user part in a web address ("https://app.example@evil.example/") only
// serves to make it look like an address of another host; such addresses are
// neither opened nor fetched.

/** True for an http(s) address that carries a user name or a password. */
export function hasUserInfo(url: string): boolean {
  let parsed: URL
  try {
    parsed = new URL(url)
  } catch {
    return false
  }
  if (parsed.protocol !== 'http:' && parsed.protocol !== 'https:') return false
  return parsed.username !== '' || parsed.password !== ''
}
