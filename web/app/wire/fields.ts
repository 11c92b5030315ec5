// Reading values that came from outside (the service, a stored copy): only a
// plain object counts as a record, and only its own fields are read, so an
// inherited name such as "__proto__" reads as absent.

export type Fields = Record<string, unknown>

export function isRecord(value: unknown): value is Fields {
  return value !== null && typeof value === 'object' && !Array.isArray(value)
}

/** The value as a record, or null when it is none. */
export function asRecord(value: unknown): Fields | null {
  return isRecord(value) ? value : null
}

export function own(item: Fields, key: string): unknown {
  return Object.hasOwn(item, key) ? item[key] : undefined
}
