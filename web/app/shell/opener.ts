// Opens web, mail and phone addresses with the desktop's default program.
import { invoke } from './invoke'

export async function openUrl(url: string): Promise<void> {
  await invoke('plugin:opener|open_url', { url })
}
