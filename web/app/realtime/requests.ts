// Requests that send one message and wait for one reply, matched by name.
import {
  buildPayload,
  pushAliases,
  type FireAndForgetName,
  type MessageName,
  type PayloadOf,
  type PushName,
  type RequestName,
} from '../catalogue/catalogue'
import { getServiceSocket, peekServiceSocket } from './connection'
import { answerOf, timeoutError } from './errors'
import { localAnswerer, onLocalPush } from './localAnswers'
import { exchangeOn, limitOf, type Reply } from './waitReply'

export type { Reply }

/** Sends a built payload over the current connection object and waits for its reply. */
function exchange(name: MessageName, payload: Reply, limitMs: number): Promise<Reply> {
  const local = localAnswerer()
  if (local) return answerHere(local(name, payload))
  return exchangeOn(getServiceSocket, name, payload, limitMs)
}

// A name without a local answer fails as an unanswered request would.
async function answerHere(pages: Promise<Reply[]> | null): Promise<Reply> {
  const reply = pages ? (await pages)[0] : undefined
  if (!reply) throw timeoutError()
  return reply
}

/**
 * The one request: resolves with the reply, fails with a `RefusalError` when
 * the reply refuses (errorCode or error), or with "timeout" when none comes in
 * its limit or its connection ends first.
 */
export async function command<N extends RequestName>(
  name: N,
  values: PayloadOf<N> = {} as PayloadOf<N>,
  timeoutMs: number = limitOf(name),
): Promise<Reply> {
  return answerOf(await exchange(name, buildPayload(name, values), timeoutMs))
}

/** Signs this computer out at the service; settles on the reply or after its limit, never fails. */
export async function deauthorizeDevice(): Promise<void> {
  if (!peekServiceSocket()) return
  try {
    await command('deviceLogout')
  } catch {
    // The sign-out goes on locally whatever the service said.
  }
}

/** A message without a reply; dropped when no connection object exists. */
export function sendMessage<N extends FireAndForgetName>(name: N, values: PayloadOf<N>): void {
  if (localAnswerer()) return
  const socket = peekServiceSocket()
  if (!socket) return
  socket.send(name, buildPayload(name, values))
}

/** Passes the payload of every message of a push name (and its other name) to the callback. */
export function onPush(name: PushName, callback: (payload: Reply) => void): () => void {
  const names = pushAliases[name] ?? [name]
  if (localAnswerer()) {
    const removers = names.map((n) => onLocalPush(n, callback))
    return () => removers.forEach((remove) => remove())
  }
  const socket = getServiceSocket()
  const removers = names.map((n) => socket.onCommand(n, (message) => callback(message.p)))
  return () => removers.forEach((remove) => remove())
}
