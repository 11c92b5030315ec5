// The one way a record the worker was told is saved survives a kill: it is
// written to localStorage, where the page reads it, and to the durable copy,
// since this engine writes localStorage to disk only in delayed batches. At
// start each keeper's own rule decides, key by key, which of the two copies
// a kill left wins. While a demo plays both live in memory (workStorage).
import { durableDelete, durableEntries, durableRead, durableWrite } from './durableStore'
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
  /** The record's key, or with `prefix` the start of the keys of its records. */
  key: string
  prefix?: boolean
  winner: Winner
  /** A durable copy the keeper no longer needs once restored, which goes. */
  outlived?: (copy: unknown) => boolean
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
   * Writes the text to localStorage (null: removes it) and the copy durably;
   * true once the copy, or a later one of the key, is on disk, false where it
   * could not be made (told in the log).
   */
  write(key: string, text: string | null, copy: unknown): Promise<boolean>
  /** Puts back what a kill took, by the keeper's rule. */
  restore(): Promise<void>
  /** Resolves once the restore at start has ended (at once before it began). */
  restored(): Promise<void>
  /** Resolves once every write asked for so far has ended. */
  settled(): Promise<void>
}

interface Pending {
  copy: unknown
  done: ((ok: boolean) => void)[]
}

export function keeper(rules: KeeperRules): Keeper {
  const storage = rules.storage ?? workStorage
  let restoring: Promise<void> = Promise.resolve()
  // One durable write of a key at a time; a newer copy waits for the one in
  // flight and replaces any that has not started, so a burst of changes
  // makes two writes and the last one lands last.
  const writing = new Set<string>()
  const waiting = new Map<string, Pending>()
  const idle: (() => void)[] = []

  function writeNext(key: string): void {
    if (writing.has(key)) return
    const next = waiting.get(key)
    if (!next) {
      if (writing.size === 0 && waiting.size === 0) idle.splice(0).forEach((resolve) => resolve())
      return
    }
    waiting.delete(key)
    writing.add(key)
    void durableWrite(key, next.copy)
      .catch((e: unknown) => {
        console.warn(`${rules.tag} копия не записана — ${rules.what}:`, e)
        return false
      })
      .then((ok) => {
        writing.delete(key)
        next.done.forEach((resolve) => resolve(ok))
        writeNext(key)
      })
  }

  function putBack(key: string, copy: unknown): void {
    const local = storage().getItem(key)
    const text = rules.winner(local, copy)
    if (text === undefined || text === local) return
    if (text === null) storage().removeItem(key)
    else storage().setItem(key, text)
  }

  async function restoreAll(): Promise<void> {
    const copies = rules.prefix
      ? await durableEntries(rules.key)
      : [[rules.key, await durableRead(rules.key)] as const]
    for (const [key, copy] of copies) {
      try {
        putBack(key, copy)
        if (rules.outlived?.(copy)) await durableDelete(key)
      } catch (e) {
        console.warn(`${rules.tag} не удалось восстановить ${rules.what}:`, key, e)
      }
    }
  }

  return {
    write(key, text, copy) {
      try {
        if (text === null) storage().removeItem(key)
        else setItemMakingRoom(storage(), key, text)
      } catch (e) {
        if (rules.unsavedUnlessLocal) throw e
        console.warn(`${rules.tag} не удалось сохранить ${rules.what}:`, e)
      }
      return new Promise((resolve) => {
        const next = waiting.get(key) ?? { copy, done: [] }
        next.copy = copy
        next.done.push(resolve)
        waiting.set(key, next)
        writeNext(key)
      })
    },
    restore() {
      restoring = restoreAll().catch((e: unknown) =>
        console.warn(`${rules.tag} копия не прочитана — ${rules.what}:`, e),
      )
      return restoring
    },
    restored: () => restoring,
    settled() {
      if (writing.size === 0 && waiting.size === 0) return Promise.resolve()
      return new Promise((resolve) => idle.push(resolve))
    },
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
