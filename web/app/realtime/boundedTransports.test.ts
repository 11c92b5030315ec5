// @vitest-environment node
// The bound on a polling body: a body within it is read as the engine reads
// it; one over it passes on its small packets and turns each reply it carried
// into that reply failed as too large.
import { beforeEach, describe, expect, it, vi } from 'vitest'
import { REPLY_TOO_LARGE, REPLY_TOO_LARGE_TEXT, MAX_MESSAGE_CHARS } from './boundedParser'
import { MAX_BODY_CHARS, boundedTransports } from './boundedTransports'

interface EnginePacket {
  type: string
  data?: unknown
}

/** The packets the polling transport hands the engine for one HTTP body. */
function packetsOfBody(body: string): EnginePacket[] {
  const Polling = boundedTransports[0]!
  const transport = new Polling({ socket: { binaryType: 'arraybuffer' }, query: {} } as never) as unknown as {
    on(event: 'packet', listener: (packet: EnginePacket) => void): void
    onData(body: string): void
  }
  const packets: EnginePacket[] = []
  transport.on('packet', (packet: EnginePacket) => packets.push(packet))
  transport.onData(body)
  return packets
}

const reply = (name: string, payload: string) => `42["a",{"c":"${name}","p":${payload}}]`
const failed = (name: string) => ({
  type: 'message',
  data: `2${JSON.stringify(['a', { c: name, p: { error: REPLY_TOO_LARGE_TEXT, errorCode: REPLY_TOO_LARGE } }])}`,
})
const text = (chars: number) => `"${'x'.repeat(chars)}"`

beforeEach(() => {
  vi.spyOn(console, 'warn').mockImplementation(() => {})
})

describe('a polling body', () => {
  it('within the bound is read packet by packet as the engine reads it', () => {
    const body = ['2', reply('roleSwitch.result', '{"role":"checker"}'), '6'].join('\x1e')
    expect(packetsOfBody(body)).toEqual([
      { type: 'ping' },
      { type: 'message', data: '2["a",{"c":"roleSwitch.result","p":{"role":"checker"}}]' },
      { type: 'noop' },
    ])
  })

  it('over the bound in characters keeps its small packets and fails each reply it carried once', () => {
    const page = reply('documentList.result', `{"items":[],"note":${text(MAX_MESSAGE_CHARS / 2)}}`)
    const body = [
      '2',
      page,
      reply('czWithdrawNotice.push', `{"message":${text(MAX_MESSAGE_CHARS / 2)}}`),
      page,
      page,
      reply('roleSwitch.result', '{"role":"checker"}'),
      `42["a",{"p":{"x":${text(MAX_MESSAGE_CHARS / 2)}},"c":"subscribeDocument.result","r":4}]`,
    ].join('\x1e')
    expect(body.length).toBeGreaterThan(MAX_BODY_CHARS)
    expect(packetsOfBody(body)).toEqual([
      { type: 'ping' },
      failed('documentList.result'),
      { type: 'message', data: '2["a",{"c":"roleSwitch.result","p":{"role":"checker"}}]' },
      failed('subscribeDocument.result'),
    ])
  })

  it('of many frames of small arrays, each under the frame bounds, is over the bound in values', () => {
    const frame = reply('documentList.result', `{"items":[${'[],'.repeat(300_000)}[]]}`)
    const body = Array.from({ length: 5 }, () => frame).join('\x1e')
    expect(body.length).toBeLessThan(MAX_BODY_CHARS)
    expect(packetsOfBody(body)).toEqual([failed('documentList.result')])
  })

  it('over the bound with nothing to pass on leaves the connection as it was', () => {
    const body = [reply('czWithdrawNotice.push', `{"message":${text(MAX_BODY_CHARS)}}`)].join('\x1e')
    expect(packetsOfBody(body)).toEqual([{ type: 'noop' }])
  })
})
