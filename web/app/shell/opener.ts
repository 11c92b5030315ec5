// Opens web, mail and phone addresses with the desktop's default program.
import { invoke } from './invoke'
import { hasUserInfo } from './userInfo'

export async function openUrl(url: string): Promise<void> {
  // The host refuses the same addresses; the page does not even ask.
  if (hasUserInfo(url)) throw `Not allowed to open url ${url}`
  await invoke('plugin:opener|open_url', { url })
}
