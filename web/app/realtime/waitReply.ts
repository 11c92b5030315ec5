// One request on a given connection object: wait for its name to be free,
// send it, then wait for the next message of its reply name.
import { entryOf, type MessageName } from '../catalogue/catalogue'
import { isTimeout, timeoutError } from './errors'
import type { ServiceSocket, Withdraw } from './serviceSocket'
import { takeTurnOnCurrent } from './replyTurns'
import { withTimeout } from './withTimeout'

export type Reply = Record<string, unknown>

export function replyNameOf(name: MessageName): string {
  const reply = entryOf(name).reply
  if (!reply) throw new Error(`${name} has no reply`)
  return reply
}

export function limitOf(name: MessageName): number {
  return entryOf(name).limitMs ?? 15000
}

/**
 * Sends a built payload over the current object once the name is free there,
 * and waits for the next message of the reply name; the limit runs from the
 * sending, and ends early when the connection ends. On expiry the request is
 * taken back when it still waits in the client's buffer (then no answer is
 * owed); otherwise it keeps its name until its late answer has come.
 */
export async function exchangeOn(
  current: () => ServiceSocket,
  name: MessageName,
  payload: Reply,
  limitMs: number,
): Promise<Reply> {
  const replyName = replyNameOf(name)
  const [socket, turn] = await takeTurnOnCurrent(current, name, replyName)
  let withdraw: Withdraw | undefined
  let off: () => void = () => {}
  let offEnd: () => void = () => {}
  try {
    const reply = await withTimeout(
      () =>
        new Promise<Reply>((resolve, reject) => {
          off = socket.onCommand(replyName, (message) => {
            off()
            resolve(message.p)
          })
          // A new connection never carries the answer owed on an ended one:
          // waiting out the limit would only hold up the caller's next try.
          offEnd = socket.onConnectionEnd(() => reject(timeoutError()))
          withdraw = socket.send(name, payload)
        }),
      limitMs,
    )
    offEnd()
    turn.release()
    return reply
  } catch (e) {
    off()
    offEnd()
    if (isTimeout(e) && !withdraw?.()) turn.holdForLateAnswer(limitMs)
    else turn.release()
    throw e
  }
}
