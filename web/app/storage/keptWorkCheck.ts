// A start that can read neither localStorage nor the durable copy has lost
// the kept work (send queue, scan progress, saved accounts). The engine
// replaces a damaged store file by an empty one without a word, so damage
// looks like emptiness: an empty localStorage and a durable copy that had to
// be created or could not be opened, on a computer that ran the program before.
import { durableStart } from './durableStore'
import { noteKeptWorkUnreadable } from './keptWorkHealth'

const KEPT_KEYS = ['vn_send_queue', 'vn_completed_docs', 'vn_accounts']
const KEPT_PREFIX = 'vn_scan_state:'

function isKept(key: string): boolean {
  return KEPT_KEYS.includes(key) || key.startsWith(KEPT_PREFIX)
}

/** Judged before anything at start writes to localStorage. */
export function localWorkDamaged(storage: Storage = globalThis.localStorage): boolean {
  try {
    if (storage.length === 0) return true
    for (let i = 0; i < storage.length; i++) {
      const key = storage.key(i)
      if (key && isKept(key)) JSON.parse(storage.getItem(key) ?? 'null')
    }
    return false
  } catch {
    return true
  }
}

/** `ranBefore` tells whether this computer ran the program before (its device id was kept). */
export async function checkKeptWork(localDamaged: boolean, ranBefore: () => Promise<boolean>): Promise<void> {
  if (!localDamaged) return
  const durable = await durableStart()
  if (durable !== 'created' && durable !== 'failed') return
  if (!(await ranBefore())) return
  console.warn('[durable] сохраненную работу прочитать не удалось')
  noteKeptWorkUnreadable()
}
