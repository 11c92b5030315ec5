// The one way a record the worker was told is saved survives a kill: it is
// written to localStorage, where the page reads it, and to the durable copy,
// since this engine writes localStorage to disk only in delayed batches. At
// start each keeper's own rule decides, key by key, which of the two copies
// a kill left wins. While a demo plays both live in memory (workStorage).
import { durableRead, durableWrite } from './durableStore'
import { setItemMakingRoom } from './roomMaking'
import { workStorage } from './workStorage'

/**
 * Which copy wins, given what localStorage holds (null: nothing) and the
 * durable copy (undefined: none): the text localStorage is to hold, null to
 * empty it, undefined to leave it as it is.
 */
export type Winner = (local: string | null, copy: unknown) => string | null | undefined

export interface KeeperRules {
  /** Names the keeper in the log: its tag and what it keeps ("журнал заданий"). */
  tag: string
  what: string
  key: string
  winner: Winner
  /** Where its localStorage side lives; the work storage unless told. */
  storage?: () => Storage
  /**
   * A record the page cannot read back is not saved: a failed localStorage
   * write is thrown and makes no durable copy. Otherwise it is told and the
   * copy is still made, which the next start puts back.
   */
  unsavedUnlessLocal?: boolean
}

export interface Keeper {
  /**
   * Writes the text to localStorage and the copy durably, in the order asked
   * per key; true once the copy is on disk, false where it could not be made
   * (told in the log).
   */
  write(key: string, text: string, copy: unknown): Promise<boolean>
  /** Puts back what a kill took, by the keeper's rule. */
  restore(): Promise<void>
  /** Resolves once the restore at start has ended (at once before it began). */
  restored(): Promise<void>
}

export function keeper(rules: KeeperRules): Keeper {
  const storage = rules.storage ?? workStorage
  let restoring: Promise<void> = Promise.resolve()

  async function restoreAll(): Promise<void> {
    const copy = await durableRead(rules.key)
    try {
      const local = storage().getItem(rules.key)
      const text = rules.winner(local, copy)
      if (text === undefined || text === local) return
      if (text === null) storage().removeItem(rules.key)
      else storage().setItem(rules.key, text)
    } catch (e) {
      console.warn(`${rules.tag} не удалось восстановить ${rules.what}:`, e)
    }
  }

  return {
    write(key, text, copy) {
      try {
        setItemMakingRoom(storage(), key, text)
      } catch (e) {
        if (rules.unsavedUnlessLocal) throw e
        console.warn(`${rules.tag} не удалось сохранить ${rules.what}:`, e)
      }
      return durableWrite(key, copy).catch((e: unknown) => {
        console.warn(`${rules.tag} копия не записана — ${rules.what}:`, e)
        return false
      })
    },
    restore() {
      restoring = restoreAll().catch((e: unknown) =>
        console.warn(`${rules.tag} копия не прочитана — ${rules.what}:`, e),
      )
      return restoring
    },
    restored: () => restoring,
  }
}

/** How long the first screen waits for the kept records. */
export const FIRST_SCREEN_WAIT_MS = 2000

/**
 * At start, before any screen: every keeper restores, and the first screen
 * waits for them at most a short while, so that it comes.
 */
export async function restoreKeptRecords(keepers: Keeper[]): Promise<void> {
  const all = Promise.all(keepers.map((k) => k.restore()))
  let timer: ReturnType<typeof setTimeout> | undefined
  await Promise.race([all, new Promise((resolve) => (timer = setTimeout(resolve, FIRST_SCREEN_WAIT_MS)))])
  clearTimeout(timer)
}
