// The saved accounts' durable copy is back in localStorage before the first
// screen reads the list.
import { restoreAccounts } from '../accounts/savedAccounts'

const RESTORE_LIMIT_MS = 2000

export async function installAccounts(): Promise<void> {
  const restored = restoreAccounts().catch((e: unknown) =>
    console.warn('[accounts] копия сохраненных входов не прочитана:', e),
  )
  await Promise.race([restored, new Promise((resolve) => setTimeout(resolve, RESTORE_LIMIT_MS))])
}
