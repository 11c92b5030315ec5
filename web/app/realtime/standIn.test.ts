// @vitest-environment node
// The stand-in service itself: its HTTP endpoints, tokens and handshake check.
import { describe, expect, it } from 'vitest'
import { signToken, verifyToken } from '../../../testing/service/index.js'
import { connectSocket, getServiceSocket } from './connection'
import { configureRealtime } from './hooks'
import { command } from './requests'
import { connectTo, standInForFile, waitFor } from '../../test-support/standIn'

const service = await standInForFile()

const post = (path: string, body: unknown) =>
  fetch(`${service.url}${path}`, { method: 'POST', body: JSON.stringify(body) })

function claimsOf(token: string): Record<string, number> {
  return JSON.parse(Buffer.from(token.split('.')[1]!, 'base64url').toString('utf8'))
}

describe('HS256 tokens', () => {
  const secret = Buffer.from('0123456789abcdef0123456789abcdef')

  it('verifies its own tokens until they expire', () => {
    const now = Date.UTC(2026, 0, 1)
    const token = signToken(secret, { sub: 's' }, 60, now)
    expect(verifyToken(secret, token, now + 59_999)).toMatchObject({ sub: 's' })
    expect(verifyToken(secret, token, now + 60_000)).toBeNull()
  })

  it.each([
    ['another secret', (t: string) => t, Buffer.from('another secret')],
    [
      'a changed payload',
      (t: string) =>
        t.replace(/\.[^.]+\./, `.${Buffer.from('{"sub":"x","exp":9e9}').toString('base64url')}.`),
      secret,
    ],
    ['two parts', (t: string) => t.split('.').slice(0, 2).join('.'), secret],
  ])('refuses a token with %s', (_what, change, key) => {
    expect(verifyToken(key, change(signToken(secret, { sub: 's' }, 60)))).toBeNull()
  })
})

describe('HTTP endpoints', () => {
  it('hands out anonymous tokens with the configured lifetime and CORS headers', async () => {
    expect(service.url).toMatch(/^http:\/\/127\.0\.0\.1:\d+$/)
    expect((await post('/__control/config', { anonLifetimeSeconds: 90 })).status).toBe(200)
    const answer = await fetch(`${service.url}/get-token`)
    expect(answer.headers.get('access-control-allow-origin')).toBe('*')
    const { token } = (await answer.json()) as { token: string }
    const claims = claimsOf(token)
    expect(claims.exp! - claims.iat!).toBe(90)
    const preflight = await fetch(`${service.url}/__control/script`, { method: 'OPTIONS' })
    expect(preflight.status).toBe(204)
    expect(preflight.headers.get('access-control-allow-methods')).toContain('POST')
  })

  it('scripts replies, lists what arrived and resets over HTTP', async () => {
    await connectTo(service)
    await post('/__control/script', { name: 'roleSwitch', replies: [{ payload: { role: 'checker' } }] })
    await expect(command('roleSwitch', { role: 'checker' })).resolves.toEqual({ role: 'checker' })
    const received = await (await fetch(`${service.url}/__control/received`)).json()
    expect(received).toEqual([{ c: 'roleSwitch', p: { role: 'checker' }, r: 4 }])
    await post('/__control/reset', {})
    expect(service.received()).toEqual([])
  })

  it('withholds or delays its own answers as told over HTTP, having done the work', async () => {
    await connectTo(service)
    const timings = [{ withhold: true }, { delayMs: 200 }]
    expect((await post('/__control/answer-timing', { name: 'employeeList', timings })).status).toBe(200)
    await expect(command('employeeList', {}, 300)).rejects.toThrow('timeout')
    const started = Date.now()
    await expect(command('employeeList')).resolves.toHaveProperty('items')
    expect(Date.now() - started).toBeGreaterThanOrEqual(200)
    expect(service.received().map((m) => m.c)).toEqual(['employeeList', 'employeeList'])
  })

  it.each([
    ['/__control/answer-timing', '{"name": "x"}', 400],
    ['/__control/script', '{not json', 400],
    ['/__control/script', '{"name": 1}', 400],
    ['/__control/nothing', '{}', 404],
  ])('answers %s with body %s by %i', async (path, body, status) => {
    expect((await fetch(`${service.url}${path}`, { method: 'POST', body })).status).toBe(status)
  })
})

describe('handshake check', () => {
  it.each([
    ['an expired token', () => service.issueToken({ lifetimeSeconds: -1 })],
    ['no token', () => ''],
  ])('refuses %s as an authentication error', async (_what, token) => {
    const given = token()
    configureRealtime({ serviceUrl: service.url, authDeviceToken: () => given })
    connectSocket()
    const socket = getServiceSocket()
    await waitFor(() => socket.getState().lastError !== '', 'refusal')
    expect(socket.getState()).toMatchObject({
      connect: false,
      lastError: 'Authentication error',
      message: 'Authentication failed. Please refresh page.',
    })
  })
})
