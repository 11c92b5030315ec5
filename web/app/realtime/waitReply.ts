// One request on a given connection object: send it, then wait for the next
// message of its reply name.
import { entryOf, type MessageName } from '../catalogue/catalogue'
import type { ServiceMessage } from './envelope'
import { isTimeout } from './errors'
import type { ServiceSocket, Withdraw } from './serviceSocket'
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

// Replies carry no request id. The service answers in order, so the next
// reply of a name after a request expired is that request's own late
// answer: the expired wait takes it and no later wait sees it. A reply that
// a live wait has taken is not anyone's late answer.
const claimed = new WeakMap<ServiceMessage, 'answered' | 'late'>()

/**
 * Sends a built payload over the given object and waits for the next message
 * of the reply name. On expiry the request is taken back when it still waits
 * in the client's buffer (then no answer is owed and the wait ends);
 * otherwise the wait stays to swallow the late answer.
 */
export async function exchangeOn(
  socket: ServiceSocket,
  name: MessageName,
  payload: Reply,
  limitMs: number,
): Promise<Reply> {
  const replyName = replyNameOf(name)
  let expired = false
  let withdraw: Withdraw | undefined
  let off: () => void = () => {}
  try {
    return await withTimeout(
      () =>
        new Promise<Reply>((resolve) => {
          off = socket.onCommand(replyName, (message) => {
            const taken = claimed.get(message)
            if (expired) {
              if (taken) return
              claimed.set(message, 'late')
              off()
              return
            }
            if (taken === 'late') return
            claimed.set(message, 'answered')
            off()
            resolve(message.p)
          })
          withdraw = socket.send(name, payload)
        }),
      limitMs,
    )
  } catch (e) {
    if (isTimeout(e)) {
      expired = true
      if (withdraw?.()) off()
    }
    throw e
  }
}
