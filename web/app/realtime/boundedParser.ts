// The client's packet parser with a size bound in front of it. The engine
// hands the page each message whole, so this is the first place the page can
// look at one; a message over the bound is never JSON-decoded. When the frame
// names a reply of the catalogue, its waiting request fails at once with a
// clear line instead of waiting out its limit; anything else is dropped.
import { Decoder as PlainDecoder, Encoder, PacketType } from 'socket.io-parser'
import { replyNames } from '../catalogue/catalogue'
import { EVENT_NAME } from './envelope'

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
const HEAD = new RegExp(`^\\d+(?:/[^,]{0,64},)?\\d*\\[\\s*"${EVENT_NAME}"\\s*,\\s*\\{\\s*${NAME}`)
const TAIL = new RegExp(`${NAME}\\s*(?:,\\s*"r"\\s*:\\s*\\d{1,3}\\s*)?\\}\\s*\\]\\s*$`)
const EDGE = 512

/** The reply name an oversized frame carries at its start or its end, when it names one of the catalogue. */
export function replyNameOfFrame(frame: string): string | null {
  const name = HEAD.exec(frame.slice(0, EDGE))?.[1] ?? TAIL.exec(frame.slice(-EDGE))?.[1]
  return name !== undefined && replyNames.has(name) ? name : null
}

function sizeOf(data: unknown): number {
  if (typeof data === 'string') return data.length
  if (data instanceof ArrayBuffer || ArrayBuffer.isView(data)) return data.byteLength
  return 0
}

class Decoder extends PlainDecoder {
  override add(data: unknown): void {
    if (sizeOf(data) <= MAX_MESSAGE_CHARS) {
      super.add(data)
      return
    }
    const name = typeof data === 'string' ? replyNameOfFrame(data) : null
    console.warn(
      `[service-socket] сообщение в ${sizeOf(data)} символов больше предела ${MAX_MESSAGE_CHARS} — не принято`,
      name ?? '(без имени ответа)',
    )
    if (name === null) return
    this.emitReserved('decoded', {
      type: PacketType.EVENT,
      nsp: '/',
      data: [EVENT_NAME, { c: name, p: { error: REPLY_TOO_LARGE_TEXT, errorCode: REPLY_TOO_LARGE } }],
    })
  }
}

/** The parser the connection object gives the client. */
export const boundedParser = { Encoder, Decoder }
