import { afterEach, describe, expect, it } from 'vitest'
import { listen } from './events'
import { impactFeedback, notificationFeedback } from './haptics'
import { openUrl } from './opener'
import { arch, hostname, platform } from './os'
import { readDeployment } from '../config'
import { installFakeShell, removeFakeShell } from '../../test-support/fakeShell'

type Globals = Record<string, unknown>

afterEach(() => {
  removeFakeShell()
  delete (globalThis as Globals).__VARNOKET_OS__
})

describe('os', () => {
  it('reads platform and architecture placed in the page, empty outside the shell', async () => {
    expect([platform(), arch()]).toEqual(['', ''])
    ;(globalThis as Globals).__VARNOKET_OS__ = { platform: 'linux', arch: 'x86_64' }
    expect([platform(), arch()]).toEqual(['linux', 'x86_64'])
    installFakeShell(async () => 'склад-1')
    expect(await hostname()).toBe('склад-1')
  })
})

describe('haptics', () => {
  it('asks only inside the shell and swallows the refusal', async () => {
    await expect(impactFeedback('medium')).resolves.toBeUndefined()
    const seen = installFakeShell(async () => {
      throw new Error('plugin:haptics|impact_feedback not allowed')
    })
    await expect(impactFeedback('medium')).resolves.toBeUndefined()
    await expect(notificationFeedback('error')).resolves.toBeUndefined()
    expect(seen.map((m) => m.cmd)).toEqual([
      'plugin:haptics|impact_feedback',
      'plugin:haptics|notification_feedback',
    ])
  })
})

describe('events and opener', () => {
  it('listens and stops listening with the id the shell gave', async () => {
    const seen = installFakeShell(async (m) => (m.cmd === 'plugin:event|listen' ? 9 : null))
    const stop = await listen('deep-link://new-url', () => {})
    stop()
    await new Promise((r) => setTimeout(r, 0))
    expect(seen.map((m) => [m.cmd, m.args])).toEqual([
      ['plugin:event|listen', { event: 'deep-link://new-url' }],
      ['plugin:event|unlisten', { event: 'deep-link://new-url', eventId: 9 }],
    ])
  })

  it('keeps the handler where the shell delivers events, until it stops listening', async () => {
    const handlers = new Map<number, { event: string; handler: (payload: unknown) => void }>()
    ;(globalThis as Globals).__VARNOKET_EVENTS__ = {
      add: (event: string, id: number, handler: (payload: unknown) => void) =>
        handlers.set(id, { event, handler }),
      remove: (id: number) => handlers.delete(id),
    }
    installFakeShell(async (m) => (m.cmd === 'plugin:event|listen' ? 4 : null))
    const got: unknown[] = []
    const stop = await listen<string>('deep-link://new-url', (url) => got.push(url))
    handlers.get(4)?.handler('varnoket://open')
    expect(got).toEqual(['varnoket://open'])
    stop()
    expect(handlers.size).toBe(0)
    delete (globalThis as Globals).__VARNOKET_EVENTS__
  })

  it('passes the opener refusal on', async () => {
    installFakeShell(async () => {
      throw new Error('Not allowed to open url file:///etc/passwd')
    })
    await expect(openUrl('file:///etc/passwd')).rejects.toBe('Not allowed to open url file:///etc/passwd')
  })

  it('never asks the host to open an address with a user part', async () => {
    const posted = installFakeShell(async () => null)
    for (const url of ['https://app.example@evil.example/r.xlsx', 'http://u:p@example.com/']) {
      await expect(openUrl(url)).rejects.toBe(`Not allowed to open url ${url}`)
    }
    await openUrl('mailto:help@example.com')
    expect(posted.map((m) => m.args)).toEqual([{ url: 'mailto:help@example.com' }])
  })
})

describe('deployment', () => {
  it('prefers the host values, then the build variables, then the file', () => {
    const fromFile = readDeployment(undefined, {})
    expect(fromFile.serviceUrl).toMatch(/^https:\/\//)
    const d = readDeployment(
      { fileHost: '127.0.0.1:8443' },
      { VITE_WEB_HOST: 'web.test', VITE_FILE_HOST: 'no' },
    )
    expect(d.fileHost).toBe('127.0.0.1:8443')
    expect(d.webHost).toBe('web.test')
    expect(d.labelHost).toBe(fromFile.labelHost)
  })
})
