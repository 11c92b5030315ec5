// The engine's transports with a bound in front of the polling one. Over
// polling one HTTP body carries every packet the service buffered since the
// last poll, and the engine splits and decodes it whole before the parser
// sees any one of them; a body over the bound is never split that way.
// Instead its small packets (the engine's pings, short messages) go on as
// usual, each larger one that names a reply of the catalogue becomes that
// reply failed as too large, and the rest is dropped, so the connection
// lives on and the waiting requests learn why at once.
import { transports } from 'engine.io-client'
import { FRAME_EDGE, MAX_MESSAGE_CHARS, replyNameOfEdges, tooLargeReplyFrame } from './boundedParser'
import { MAX_MESSAGE_VALUES, decodedValues } from './frameCost'

/** The longest polling body decoded as it came: two messages of the longest. */
export const MAX_BODY_CHARS = 2 * MAX_MESSAGE_CHARS
const MAX_BODY_VALUES = 2 * MAX_MESSAGE_VALUES
/** Small packets of a refused body passed on, at most this many characters in all. */
const PASSED_CHARS = 64 * 1024
const SEPARATOR = '\x1e'
const MESSAGE = '4'
const NOOP = '6'

function fits(body: string): boolean {
  return body.length <= MAX_BODY_CHARS && decodedValues(body, MAX_BODY_VALUES) <= MAX_BODY_VALUES
}

/** What goes on of a refused body: its small packets, and a failed reply for each reply it carried. */
export function refusedBody(body: string): string {
  const passed: string[] = []
  const named = new Set<string>()
  let passedChars = 0
  let start = 0
  while (start <= body.length) {
    const found = body.indexOf(SEPARATOR, start)
    const end = found < 0 ? body.length : found
    const length = end - start
    if (length > 0 && length <= FRAME_EDGE && passedChars + length <= PASSED_CHARS) {
      passed.push(body.slice(start, end))
      passedChars += length
    } else if (length > FRAME_EDGE && body[start] === MESSAGE) {
      const head = body.slice(start + 1, start + 1 + FRAME_EDGE)
      const name = replyNameOfEdges(head, body.slice(end - FRAME_EDGE, end))
      if (name !== null && !named.has(name)) {
        named.add(name)
        passed.push(`${MESSAGE}${tooLargeReplyFrame(name)}`)
      }
    }
    start = end + 1
  }
  console.warn(
    `[service-socket] ответ сервиса в ${body.length} символов больше предела — не принят`,
    [...named].join(', ') || '(без имени ответа)',
  )
  // An empty body would read as the engine's parse error and end the connection.
  return passed.length > 0 ? passed.join(SEPARATOR) : NOOP
}

class BoundedPolling extends transports.polling {
  override onData(data: unknown): void {
    if (typeof data !== 'string') {
      console.warn('[service-socket] двоичный ответ сервиса — не принят')
      super.onData(NOOP)
      return
    }
    super.onData(fits(data) ? data : refusedBody(data))
  }
}

/** The transports the connection object gives the client, in their order: polling first. */
export const boundedTransports = [BoundedPolling, transports.websocket]
