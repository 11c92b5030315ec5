// @vitest-environment node
// Against a real local server: bodies within the limit are read whole; an
// endless body, a declared huge one and a server that never finishes are
// aborted, and the server sees its connection closed.
import { createServer, type ServerResponse } from 'node:http'
import type { AddressInfo } from 'node:net'
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest'
import { installFakeShell, removeFakeShell } from '../../test-support/fakeShell'
import { shellHttp } from '../../test-support/shellHttp'
import { fetchLimitedText, LoadRefused } from './limitedFetch'

const closedEarly: string[] = []

function endless(res: ServerResponse) {
  const piece = Buffer.alloc(64 * 1024, 0x61)
  const more = () => {
    while (!res.destroyed && res.write(piece));
    if (!res.destroyed) res.once('drain', more)
  }
  more()
}

const server = createServer((req, res) => {
  res.on('close', () => {
    if (!res.writableFinished) closedEarly.push(req.url ?? '')
  })
  switch (req.url) {
    case '/small':
      return res.end('0.19.0\n')
    case '/missing':
      res.writeHead(404)
      return endless(res)
    case '/endless':
      res.writeHead(200, { 'content-type': 'text/plain' })
      return endless(res)
    case '/declared':
      res.writeHead(200, { 'content-length': String(512 * 1024 * 1024) })
      return endless(res)
    case '/stalled':
      res.writeHead(200)
      return res.write('0.')
  }
})
let origin = ''

beforeAll(async () => {
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve))
  origin = `http://127.0.0.1:${(server.address() as AddressInfo).port}`
})
afterAll(async () => {
  server.closeAllConnections()
  await new Promise((resolve) => server.close(resolve))
})

// Long enough for any machine: only the stalled body should run into it.
const LIMITS = { maxBytes: 4096, timeoutMs: 60_000 }

describe.each([
  ['in a browser', () => {}],
  ['inside the program, through the shell', () => installFakeShell(shellHttp())],
])('a load %s', (_where, enter) => {
  beforeEach(enter)
  afterEach(removeFakeShell)

  it('reads a small body whole', async () => {
    expect(await fetchLimitedText(`${origin}/small`, LIMITS)).toEqual({
      ok: true,
      status: 200,
      text: '0.19.0\n',
    })
  })

  it('answers a status that is not ok without reading its body', async () => {
    expect(await fetchLimitedText(`${origin}/missing`, LIMITS)).toEqual({ ok: false, status: 404, text: '' })
    await expect.poll(() => closedEarly).toContain('/missing')
  })

  it.each([
    ['an endless body', '/endless', LIMITS, /больше 4096 байт/],
    ['a declared 512 MB body', '/declared', LIMITS, /больше 4096 байт/],
    ['a body that never ends', '/stalled', { ...LIMITS, timeoutMs: 1000 }, /не пришел за 1 с/],
  ])('aborts %s', async (_what, path, limits, text) => {
    const refused = await fetchLimitedText(`${origin}${path}`, limits).catch((e: unknown) => e)
    expect(refused).toBeInstanceOf(LoadRefused)
    expect((refused as Error).message).toMatch(text)
    await expect.poll(() => closedEarly).toContain(path)
  })
})
