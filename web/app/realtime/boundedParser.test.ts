// @vitest-environment node
// The size bound in front of the client's parser: what passes, what becomes a
// failed reply of its request, what is dropped unread.
import { beforeEach, describe, expect, it, vi } from 'vitest'
import type { Packet } from 'socket.io-parser'
import { MAX_MESSAGE_CHARS, REPLY_TOO_LARGE, boundedParser, replyNameOfFrame } from './boundedParser'

const filler = (chars: number) => 'ק\u0591'.repeat(Math.ceil(chars / 2)).slice(0, chars)

function decode(frame: string | Uint8Array): Packet[] {
  const decoder = new boundedParser.Decoder()
  const packets: Packet[] = []
  decoder.on('decoded', (packet: Packet) => packets.push(packet))
  decoder.add(frame)
  return packets
}

const refusedAs = (name: string) => [
  {
    type: 2,
    nsp: '/',
    data: [
      'a',
      { c: name, p: { error: expect.stringContaining('слишком большой'), errorCode: REPLY_TOO_LARGE } },
    ],
  },
]

// Each refusal is logged; the lines are the parser's business, not these tests'.
beforeEach(() => {
  vi.spyOn(console, 'warn').mockImplementation(() => {})
})

describe('a message over the size bound', () => {
  const over = MAX_MESSAGE_CHARS + 1
  const head = '2["a",{"c":"documentList.result","p":{"items":[{"counterparty":"'

  it.each([
    ['its reply name first', `${head}${filler(over)}"}]}}]`, refusedAs('documentList.result')],
    [
      'its reply name last, with a route',
      `2["a",{"p":{"items":[{"name":"${filler(over)}"}]},"c":"subscribeDocument.result","r":4}]`,
      refusedAs('subscribeDocument.result'),
    ],
    ['a push name', `2["a",{"c":"czWithdrawNotice.push","p":{"message":"${filler(over)}"}}]`, []],
    ['a name the catalogue does not know', `2["a",{"c":"whatever.result","p":"${filler(over)}"}]`, []],
    ['a name only deep inside', `2["a",{"p":{"x":"${filler(over)}","c":"documentList.result"}}]`, []],
    ['no JSON at all', `2${'['.repeat(over)}`, []],
  ])('with %s is never decoded', (_what, frame, expected) => {
    expect(decode(frame)).toEqual(expected)
  })

  it('as binary data is dropped unread', () => {
    expect(decode(new Uint8Array(over))).toEqual([])
  })
})

describe('a message within the bound', () => {
  it('is decoded as the plain parser does, at the bound itself', () => {
    const start = '2["a",{"c":"documentList.result","p":{"items":[],"note":"'
    const end = '"}}]'
    const frame = `${start}${'x'.repeat(MAX_MESSAGE_CHARS - start.length - end.length)}${end}`
    expect(frame.length).toBe(MAX_MESSAGE_CHARS)
    const [packet] = decode(frame)
    expect(packet?.data[1].p.items).toEqual([])
  })

  it('that is malformed still fails as the plain parser fails', () => {
    expect(() => decode('2["a",{')).toThrow()
  })
})

describe('the reply name of an oversized frame', () => {
  it.each([
    ['2["a",{"c":"documentList.result","p":{}}]', 'documentList.result'],
    ['2/x,7[ "a" , { "c" : "workerAuthEnd" ,"p":{}}]', 'workerAuthEnd'],
    ['2["a",{"p":{},"c":"roleSwitch.result"}]', 'roleSwitch.result'],
    ['2["a",{"c":"roleSwitch","p":{}}]', null],
    ['2["b",{"c":"roleSwitch.result","p":{}}', null],
  ])('of %s is %s', (frame, name) => {
    expect(replyNameOfFrame(frame)).toBe(name)
  })
})

describe('over the real client and service', async () => {
  const { standInForFile, connectTo } = await import('../../test-support/standIn')
  const { command } = await import('./requests')
  const { getDocumentList } = await import('../documents/documentList')
  const service = await standInForFile()

  it('an oversized reply fails its request at once and the next request of the name is answered', async () => {
    await connectTo(service)
    const huge = filler(MAX_MESSAGE_CHARS)
    service.script('roleSwitch', [{ payload: { role: huge } }, { payload: { role: 'checker' } }])
    service.script('getDocumentList', [
      { pages: [{ items: [{ id: 'd1', counterparty: huge }], final: true }] },
    ])
    // The requests' own limits run on a clock that stands still, so only the
    // refusal can end them: "at once" is before the limit, however busy the
    // machine. The connection made before keeps its real timers.
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] })
    try {
      await expect(command('roleSwitch', { role: 'checker' })).rejects.toThrow(/слишком большой ответ/)
      await expect(getDocumentList({ type: 'order' })).rejects.toThrow(/слишком большой ответ/)
    } finally {
      vi.useRealTimers()
    }
    await expect(command('roleSwitch', { role: 'checker' })).resolves.toEqual({ role: 'checker' })
  })
})
