import { describe, expect, it } from 'vitest'
import { hookRegistry } from './registry'

interface Counts {
  count(): number
  label(): string
}

const defaults: Counts = { count: () => 0, label: () => '' }

describe('hook registry', () => {
  it('refuses a second writer of a hook, naming it, and keeps the first', () => {
    const registry = hookRegistry('counts', defaults)
    registry.configure({ count: () => 1 })
    expect(() => registry.configure({ label: () => 'b', count: () => 2 })).toThrow(
      'counts: the hook "count" is set already',
    )
    expect([registry.hooks.count(), registry.hooks.label()]).toEqual([1, ''])
    registry.configure({ label: () => 'b' })
    expect(registry.hooks.label()).toBe('b')
  })

  it('after a reset takes a writer again and holds the defaults', () => {
    const registry = hookRegistry('counts', defaults)
    registry.configure({ count: () => 1 })
    registry.reset()
    expect(registry.hooks.count()).toBe(0)
    registry.configure({ count: () => 3 })
    expect(registry.hooks.count()).toBe(3)
  })
})
