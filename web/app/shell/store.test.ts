import { afterEach, beforeEach, describe, expect, it } from 'vitest'
import { installFakeShell, removeFakeShell } from '../../test-support/fakeShell'
import { loadStore } from './store'

afterEach(() => {
  removeFakeShell()
})

describe('loadStore outside the shell', () => {
  beforeEach(() => localStorage.clear())

  it('keeps each key in the local storage key of the same name', async () => {
    const store = await loadStore('credentials.dat')
    await store.set('device_jwt', 'a.b.c')
    expect(localStorage.getItem('device_jwt')).toBe('"a.b.c"')
    expect(await (await loadStore('credentials.dat')).get('device_jwt')).toBe('a.b.c')
    expect(await store.delete('device_jwt')).toBe(true)
    expect(await store.get('device_jwt')).toBeUndefined()
    expect(await store.delete('device_jwt')).toBe(false)
  })

  it('reads plain text entries and falls back to the defaults', async () => {
    localStorage.setItem('vn_device_id', 'not-json-id')
    const store = await loadStore('.device.dat', { mode: 'x' })
    expect(await store.get('vn_device_id')).toBe('not-json-id')
    expect(await store.get('mode')).toBe('x')
    await store.set('work', { listAutoLoad: 200 })
    expect(await store.entries()).toEqual([
      ['mode', 'x'],
      ['work', { listAutoLoad: 200 }],
    ])
    await store.clear()
    expect(localStorage.getItem('work')).toBeNull()
    expect(await store.length()).toBe(0)
    await store.reset()
    expect(await store.keys()).toEqual(['mode'])
  })
})

describe('loadStore inside the shell', () => {
  it('talks to the store plugin with the id the load answered', async () => {
    const answers: Record<string, unknown> = {
      'plugin:store|load': 7,
      'plugin:store|get': { exists: true, value: { a: 1 } },
      'plugin:store|set': null,
      'plugin:store|save': null,
      'plugin:store|keys': ['work'],
    }
    const seen = installFakeShell(async (m) => answers[m.cmd])
    const store = await loadStore('.settings.dat')
    await store.set('work', { a: 1 })
    expect(await store.get('work')).toEqual({ a: 1 })
    await store.save()
    expect(await store.keys()).toEqual(['work'])
    expect(seen).toEqual([
      { cmd: 'plugin:store|load', args: { path: '.settings.dat', defaults: {} } },
      { cmd: 'plugin:store|set', args: { rid: 7, key: 'work', value: { a: 1 } } },
      { cmd: 'plugin:store|get', args: { rid: 7, key: 'work' } },
      { cmd: 'plugin:store|save', args: { rid: 7 } },
      { cmd: 'plugin:store|keys', args: { rid: 7 } },
    ])
  })

  it('reads a missing key as undefined', async () => {
    installFakeShell(async (m) => (m.cmd.endsWith('load') ? 1 : { exists: false, value: null }))
    expect(await (await loadStore('x.dat')).get('nothing')).toBeUndefined()
  })
})
