import { afterEach, describe, expect, it } from 'vitest'
import { httpFetch } from './http'
import { installFakeShell, removeFakeShell } from '../../test-support/fakeShell'

afterEach(() => {
  removeFakeShell()
})

describe('httpFetch', () => {
  it('registers, sends and reads the body', async () => {
    const seen = installFakeShell(async (m) => {
      if (m.cmd === 'plugin:http|fetch') return 3
      if (m.cmd === 'plugin:http|fetch_send') return { status: 404, statusText: 'Not Found', url: 'x' }
      return { __varnoketBytes: btoa('%PDF') }
    })
    const answer = await httpFetch('https://files.example/l.pdf', { method: 'GET', connectTimeout: 30000 })
    expect(answer.status).toBe(404)
    expect(answer.ok).toBe(false)
    expect(new TextDecoder().decode(answer.body)).toBe('%PDF')
    expect(seen.map((m) => [m.cmd, m.args])).toEqual([
      ['plugin:http|fetch', { url: 'https://files.example/l.pdf', method: 'GET', connectTimeout: 30000 }],
      ['plugin:http|fetch_send', { rid: 3 }],
      ['plugin:http|fetch_read_body', { rid: 3 }],
    ])
  })

  it('passes the scope refusal on as it stands', async () => {
    installFakeShell(async () => {
      throw new Error('url not allowed on the configured scope: https://evil.example/')
    })
    await expect(httpFetch('https://evil.example/')).rejects.toBe(
      'url not allowed on the configured scope: https://evil.example/',
    )
  })

  it('cancels the request when the signal aborts', async () => {
    let releaseSend: (v: unknown) => void = () => {}
    const seen = installFakeShell((m) => {
      if (m.cmd === 'plugin:http|fetch') return Promise.resolve(5)
      if (m.cmd === 'plugin:http|fetch_send') return new Promise((resolve) => (releaseSend = resolve))
      if (m.cmd === 'plugin:http|fetch_cancel') {
        releaseSend(Promise.reject(new Error('the request was cancelled')))
        return Promise.resolve(null)
      }
      return Promise.resolve(null)
    })
    const controller = new AbortController()
    const pending = httpFetch('https://files.example/x', { signal: controller.signal })
    await new Promise((r) => setTimeout(r, 0))
    controller.abort('stop')
    await expect(pending).rejects.toBe('stop')
    expect(seen.some((m) => m.cmd === 'plugin:http|fetch_cancel' && m.args.rid === 5)).toBe(true)
  })
})
