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

describe('a message that decodes to too many values', () => {
  // Each frame stays far under the size bound: 5.6 million arrays in 16 Mi characters.
  const many = (unit: string) => unit.repeat(Math.floor((MAX_MESSAGE_CHARS - 200) / unit.length))

  it.each([
    [
      'arrays, naming a reply',
      `2["a",{"c":"documentList.result","p":{"items":[${many('[],')}[]]}}]`,
      refusedAs('documentList.result'),
    ],
    ['objects, naming a push', `2["a",{"c":"czWithdrawNotice.push","p":{"x":[${many('{},')}{}]}}]`, []],
    [
      'numbers, naming a reply last',
      `2["a",{"p":{"x":[${many('0,')}0]},"c":"roleSwitch.result"}]`,
      refusedAs('roleSwitch.result'),
    ],
  ])('of %s is never decoded', (_what, frame, expected) => {
    expect(frame.length).toBeLessThanOrEqual(MAX_MESSAGE_CHARS)
    expect(decode(frame)).toEqual(expected)
  })

  it('counts nothing inside its texts, so a long honest text is decoded', () => {
    const text = '[],{\\"\\\\'.repeat(500_000)
    const [packet] = decode(`2["a",{"c":"roleSwitch.result","p":{"role":"${text}"}}]`)
    expect(packet?.data[1].p.role).toBe(JSON.parse(`"${text}"`))
  })
})

describe('a binary event', () => {
  const binaryEvent = (name: string) => `51-["a",{"c":"${name}","p":{"blob":{"_placeholder":true,"num":0}}}]`
  const next = '2["a",{"c":"roleSwitch.result","p":{"role":"checker"}}]'

  it.each([
    ['naming a reply', binaryEvent('roleSwitch.result'), refusedAs('roleSwitch.result')],
    ['naming a push', binaryEvent('czWithdrawNotice.push'), []],
  ])('%s is refused, its attachments dropped, and the next frame read as usual', (_what, frame, expected) => {
    const decoder = new boundedParser.Decoder()
    const packets: Packet[] = []
    decoder.on('decoded', (packet: Packet) => packets.push(packet))
    decoder.add(frame)
    decoder.add(new Uint8Array(16))
    for (let i = 0; i < 10; i += 1) decoder.add(new ArrayBuffer(1024))
    decoder.add(next)
    expect(packets).toEqual([
      ...expected,
      { type: 2, nsp: '/', data: ['a', { c: 'roleSwitch.result', p: { role: 'checker' } }] },
    ])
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
  const { getServiceSocket } = await import('./connection')
  const { getDocumentList } = await import('../documents/documentList')
  const { onHeldClock } = await import('../../test-support/heldClock')
  const service = await standInForFile()

  it('an oversized reply fails its request at once and the next request of the name is answered', async () => {
    await connectTo(service)
    const huge = filler(MAX_MESSAGE_CHARS)
    service.script('roleSwitch', [{ payload: { role: huge } }, { payload: { role: 'checker' } }])
    service.script('getDocumentList', [
      { pages: [{ items: [{ id: 'd1', counterparty: huge }], final: true }] },
    ])
    // "At once" is before the requests' own limits, however busy the machine.
    await expect(onHeldClock(() => command('roleSwitch', { role: 'checker' }))).rejects.toThrow(
      /слишком большой ответ/,
    )
    await expect(onHeldClock(() => getDocumentList({ type: 'order' }))).rejects.toThrow(
      /слишком большой ответ/,
    )
    await expect(command('roleSwitch', { role: 'checker' })).resolves.toEqual({ role: 'checker' })
  })

  it('a reply with binary attachments fails its request and the connection carries on', async () => {
    await connectTo(service)
    const attachments = Object.fromEntries(
      Array.from({ length: 10 }, (_, i) => [`part${i}`, Buffer.alloc(1024 * 1024, i)]),
    )
    service.script('roleSwitch', [
      { payload: { role: 'checker', ...attachments } },
      { payload: { role: 'checker' } },
    ])
    const socket = getServiceSocket()
    const ended = socket.connectionsEnded
    await expect(onHeldClock(() => command('roleSwitch', { role: 'checker' }))).rejects.toThrow(
      /слишком большой ответ/,
    )
    await expect(command('roleSwitch', { role: 'checker' })).resolves.toEqual({ role: 'checker' })
    expect(socket.connectionsEnded).toBe(ended)
  })
})
