// Reading the service's flat app-settings object. Only the object's own keys
// count, so a key named like an Object method never reads as a value. The
// texts this application reads from it are ids and entity names, cut to an
// id's length; a save compares through the same readers, so a value that did
// not change goes back as it came, cut or not.
import { boundedString, boundedStrings } from '../wire/textBounds'

export type FlatSettings = Record<string, unknown>

/** A plain object as it came, anything else as an empty object. */
export function plainObject(value: unknown): FlatSettings {
  if (value === null || typeof value !== 'object' || Array.isArray(value)) return {}
  const proto: unknown = Object.getPrototypeOf(value)
  return proto === Object.prototype || proto === null ? (value as FlatSettings) : {}
}

/**
 * The most members of one list read: more than an account has employees,
 * warehouses, sales channels, product groups, statuses or additional fields
 * to choose from, and never the millions a broken answer could hold.
 */
export const LIST_READ = 1000

/** The string members of a list, at most `LIST_READ`; anything that is not a list reads as empty. */
export function stringsOf(value: unknown): string[] {
  return boundedStrings(value, 'short', LIST_READ)
}

export function textOf(value: unknown): string {
  return boundedString(value, 'short')
}

export function flagOf(value: unknown): boolean {
  return value === true || value === 1 || value === '1'
}

export function choiceOf<T extends string>(value: unknown, allowed: readonly T[]): T | '' {
  return typeof value === 'string' && (allowed as readonly string[]).includes(value) ? (value as T) : ''
}

export function sameList(a: readonly unknown[], b: readonly unknown[]): boolean {
  return a.length === b.length && a.every((v, i) => v === b[i])
}

/** Arrays element by element, objects by the same number of keys and equal values under each. */
export function deepEqual(a: unknown, b: unknown): boolean {
  if (a === b) return true
  if (Array.isArray(a) || Array.isArray(b)) {
    return (
      Array.isArray(a) && Array.isArray(b) && a.length === b.length && a.every((v, i) => deepEqual(v, b[i]))
    )
  }
  if (a === null || b === null || typeof a !== 'object' || typeof b !== 'object') return false
  const ka = Object.keys(a)
  const kb = b as Record<string, unknown>
  return (
    ka.length === Object.keys(b).length &&
    ka.every((k) => Object.hasOwn(kb, k) && deepEqual((a as Record<string, unknown>)[k], kb[k]))
  )
}
