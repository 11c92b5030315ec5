// The client's packet parser with bounds in front of it. The engine hands the
// page each message whole, so this is the first place the page can look at
// one; a message over the size bound or the decoded-cost bound is never
// JSON-decoded. When the frame names a reply of the catalogue, its waiting
// request fails at once with a clear line instead of waiting out its limit;
// anything else is dropped.
//
// The channel carries no binary data: a binary event is refused like an
// oversized one and its attachments, whatever they are, are dropped as they
// come, so nothing waits for them and the next frame is read as usual.
import { Decoder as PlainDecoder, Encoder, PacketType, type Packet } from 'socket.io-parser'
import { replyNames } from '../catalogue/catalogue'
import { EVENT_NAME } from './envelope'
import { MAX_MESSAGE_VALUES, decodedValues } from './frameCost'

/**
 * The longest message the page decodes, in characters. The largest honest
 * answer, a 5,000-position document in one page with every field at its
 * longest, is about 6.2 million characters (a usual one 0.7 million).
 */
export const MAX_MESSAGE_CHARS = 16 * 1024 * 1024

export const REPLY_TOO_LARGE = 'reply-too-large'
export const REPLY_TOO_LARGE_TEXT =
  'Сервис прислал слишком большой ответ — он не принят, на экране прежние данные'

const NAME = '"c"\\s*:\\s*"([A-Za-z][A-Za-z0-9_.]{0,63})"'
const HEAD = new RegExp(
  `^\\d(?:\\d{1,6}-)?(?:/[^,]{0,64},)?\\d*\\[\\s*"${EVENT_NAME}"\\s*,\\s*\\{\\s*${NAME}`,
)
const TAIL = new RegExp(`${NAME}\\s*(?:,\\s*"r"\\s*:\\s*\\d{1,3}\\s*)?\\}\\s*\\]\\s*$`)

/** Characters at either end of a refused frame that are read for its reply name. */
export const FRAME_EDGE = 512

/** The reply name a refused frame carries at its start or its end, when it names one of the catalogue. */
export function replyNameOfFrame(frame: string): string | null {
  return replyNameOfEdges(frame.slice(0, FRAME_EDGE), frame.slice(-FRAME_EDGE))
}

/** The same, given only the frame's first and last characters. */
export function replyNameOfEdges(head: string, tail: string): string | null {
  const name = HEAD.exec(head)?.[1] ?? TAIL.exec(tail)?.[1]
  return name !== undefined && replyNames.has(name) ? name : null
}

/** The frame of a failed reply that stands for a refused one of this name. */
export function tooLargeReplyFrame(name: string): string {
  return `${PacketType.EVENT}${JSON.stringify([EVENT_NAME, tooLargeMessage(name)])}`
}

function tooLargeMessage(name: string) {
  return { c: name, p: { error: REPLY_TOO_LARGE_TEXT, errorCode: REPLY_TOO_LARGE } }
}

/** Why a text frame is not decoded, or null when it may be. */
export function frameRefusal(frame: string): string | null {
  if (frame.length > MAX_MESSAGE_CHARS)
    return `сообщение в ${frame.length} символов больше предела ${MAX_MESSAGE_CHARS}`
  const type = frame.charCodeAt(0) - 0x30
  if (type === PacketType.BINARY_EVENT || type === PacketType.BINARY_ACK)
    return 'сообщение с двоичными данными, канал их не несет'
  if (decodedValues(frame, MAX_MESSAGE_VALUES) > MAX_MESSAGE_VALUES)
    return `сообщение больше чем из ${MAX_MESSAGE_VALUES} значений`
  return null
}

/** Characters of the frame each decoded payload came in; read by the readers of many-page replies. */
const framesOfPayloads = new WeakMap<object, number>()

/** The characters of the frame that carried this payload; 0 when it came some other way. */
export function frameCharsOf(payload: object): number {
  return framesOfPayloads.get(payload) ?? 0
}

class Decoder extends PlainDecoder {
  private frameChars = 0

  constructor() {
    super()
    // Registered before the manager's own listener, so it runs first.
    this.on('decoded', (packet: Packet) => {
      const payload = Array.isArray(packet.data) ? packet.data[1]?.p : undefined
      if (payload !== null && typeof payload === 'object') framesOfPayloads.set(payload, this.frameChars)
    })
  }

  override add(data: unknown): void {
    if (typeof data !== 'string') {
      console.warn('[service-socket] двоичные данные — не приняты')
      return
    }
    const refusal = frameRefusal(data)
    if (refusal === null) {
      this.frameChars = data.length
      super.add(data)
      return
    }
    const name = replyNameOfFrame(data)
    console.warn(`[service-socket] ${refusal} — не принято`, name ?? '(без имени ответа)')
    if (name === null) return
    this.frameChars = 0
    this.emitReserved('decoded', {
      type: PacketType.EVENT,
      nsp: '/',
      data: [EVENT_NAME, tooLargeMessage(name)],
    })
  }
}

/** The parser the connection object gives the client. */
export const boundedParser = { Encoder, Decoder }
