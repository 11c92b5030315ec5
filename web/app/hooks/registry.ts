// The one way parts of the application plug into each other. A hook has one
// owner: a second part setting it would silently replace the first, so it is
// refused at start-up.

const resets: (() => void)[] = []

/** Every registry back to its defaults; for tests. */
export function resetAllHooks(): void {
  for (const reset of resets) reset()
}

export interface HookRegistry<T extends object> {
  /** Each hook as its owner set it, else its default. */
  readonly hooks: T
  /** Sets hooks not set yet; throws, setting none, when one of them is. */
  configure(given: Partial<T>): void
  /** Back to the defaults with no owners; for tests. */
  reset(): void
}

export function hookRegistry<T extends object>(name: string, defaults: T): HookRegistry<T> {
  const hooks = { ...defaults }
  const owned = new Set<PropertyKey>()
  const reset = () => {
    for (const key of Object.keys(hooks)) delete (hooks as Record<string, unknown>)[key]
    Object.assign(hooks, defaults)
    owned.clear()
  }
  resets.push(reset)
  return {
    hooks,
    configure(given) {
      const keys = Object.keys(given) as (keyof T & string)[]
      const taken = keys.find((key) => owned.has(key))
      if (taken !== undefined) throw new Error(`${name}: the hook "${taken}" is set already`)
      for (const key of keys) owned.add(key)
      Object.assign(hooks, given)
    },
    reset,
  }
}
