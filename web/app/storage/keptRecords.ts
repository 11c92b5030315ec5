// The one way a record the worker was told is saved survives a kill: it is
// written to localStorage, where the page reads it, and to the durable copy,
// since this engine writes localStorage to disk only in delayed batches. At
// start each keeper's own rule decides, key by key, which of the two copies
// a kill left wins. While a demo plays both live in memory (workStorage).
import { durableDelete, durableEntries, durableRead, durableWrite } from './durableStore'
import { isQuotaError, setItemMakingRoom, type RoomMaker } from './roomMaking'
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
  /**
   * A durable copy the keeper no longer needs once restored, which goes. It
   * may first hand its record on to the keepers it restores after.
   */
  outlived?: (copy: unknown) => boolean | Promise<boolean>
  /**
   * Keepers whose records this one's restore hands its own on to: they are
   * restored first, and this one only where their copies could be read.
   */
  after?: Keeper[]
  /** Frees room for the record when localStorage is full, before any other keeper is asked. */
  makeRoom?: RoomMaker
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
  readonly after: readonly Keeper[]
  /**
   * Writes the text to localStorage (null: removes it) and the copy durably
   * (undefined: the durable copy goes); true once the copy, or a later one of
   * the key, is on disk, false where it could not be made (told in the log).
   */
  write(key: string, text: string | null, copy: unknown): Promise<boolean>
  /**
   * Puts back what a kill took, by the keeper's rule, once `first` (the
   * keepers it comes after) says their copies were read; true when its own were.
   */
  restore(first?: Promise<boolean>): Promise<boolean>
  /** Resolves once the restore at start has ended (at once before it began). */
  restored(): Promise<void>
  /**
   * Resolves once the restore at start has ended, or when it has been waited
   * for as long as a worker can be kept from work: a storage that never
   * answers must not stop the screens that need the record for good.
   */
  restoredInTime(): Promise<void>
  /** Resolves once every write asked for so far has ended. */
  settled(): Promise<void>
}

interface Pending {
  copy: unknown
  done: ((ok: boolean) => void)[]
}

/** How long a screen waits at most for the kept records it needs. */
export const RESTORE_GIVE_UP_MS = 20_000

export function keeper(rules: KeeperRules): Keeper {
  const storage = rules.storage ?? workStorage
  let restoring: Promise<boolean> = Promise.resolve(true)
  let inTime: Promise<void> = Promise.resolve()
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
    const landing =
      next.copy === undefined ? durableDelete(key).then(() => true) : durableWrite(key, next.copy)
    void landing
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

  function store(key: string, text: string): void {
    const { makeRoom } = rules
    if (makeRoom) {
      try {
        storage().setItem(key, text)
        return
      } catch (e) {
        if (!isQuotaError(e)) throw e
        makeRoom(storage())
      }
    }
    setItemMakingRoom(storage(), key, text)
  }

  async function restoreAll(): Promise<boolean> {
    const copies = rules.prefix
      ? await durableEntries(rules.key)
      : [[rules.key, await durableRead(rules.key)] as const]
    for (const [key, copy] of copies) {
      try {
        putBack(key, copy)
        if (await rules.outlived?.(copy)) await durableDelete(key)
      } catch (e) {
        console.warn(`${rules.tag} не удалось восстановить ${rules.what}:`, key, e)
      }
    }
    return true
  }

  return {
    after: rules.after ?? [],
    write(key, text, copy) {
      try {
        if (text === null) storage().removeItem(key)
        else store(key, text)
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
    restore(first = Promise.resolve(true)) {
      const run = first
        .then((read) => {
          if (read) return restoreAll()
          console.warn(`${rules.tag} не восстановлено — ${rules.what}: прежние копии не прочитаны`)
          return false
        })
        .catch((e: unknown) => {
          console.warn(`${rules.tag} копия не прочитана — ${rules.what}:`, e)
          return false
        })
      restoring = run
      let giveUp: ReturnType<typeof setTimeout> | undefined
      inTime = Promise.race([
        run.then(() => clearTimeout(giveUp)),
        new Promise<void>((resolve) => {
          giveUp = setTimeout(() => {
            console.warn(`${rules.tag} копия не отвечает — работаем без нее: ${rules.what}`)
            resolve()
          }, RESTORE_GIVE_UP_MS)
        }),
      ])
      return run
    },
    restored: () => restoring.then(() => undefined),
    restoredInTime: () => inTime,
    settled() {
      if (writing.size === 0 && waiting.size === 0) return Promise.resolve()
      return new Promise((resolve) => idle.push(resolve))
    },
  }
}

/** How long the first screen waits for the kept records. */
export const FIRST_SCREEN_WAIT_MS = 2000

/**
 * At start, before any screen: every keeper restores, each after the ones it
 * names, and the first screen waits for them at most a short while, so that
 * it comes.
 */
export async function restoreKeptRecords(keepers: Keeper[]): Promise<void> {
  const started = new Map<Keeper, Promise<boolean>>()
  const start = (k: Keeper): Promise<boolean> => {
    let run = started.get(k)
    if (!run) {
      run = k.restore(Promise.all(k.after.map(start)).then((read) => read.every(Boolean)))
      started.set(k, run)
    }
    return run
  }
  const all = Promise.all(keepers.map(start))
  let timer: ReturnType<typeof setTimeout> | undefined
  await Promise.race([all, new Promise((resolve) => (timer = setTimeout(resolve, FIRST_SCREEN_WAIT_MS)))])
  clearTimeout(timer)
}
