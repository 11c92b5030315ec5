// Requests that send one message and wait for one reply, matched by name.
import {
  buildPayload,
  entryOf,
  pushAliases,
  type FireAndForgetName,
  type MessageName,
  type PayloadOf,
  type PlainRequestName,
  type PushName,
  type RequestName,
} from '../catalogue/catalogue'
import { getServiceSocket, peekServiceSocket } from './connection'
import { PhoneAuthError, isTimeout, refusalFromReply } from './errors'
import type { Withdraw } from './serviceSocket'
import { withTimeout } from './withTimeout'

export type Reply = Record<string, unknown>

function replyNameOf(name: MessageName): string {
  const reply = entryOf(name).reply
  if (!reply) throw new Error(`${name} has no reply`)
  return reply
}

function limitOf(name: MessageName): number {
  return entryOf(name).limitMs ?? 15000
}

/**
 * Sends a built payload and waits for the next message of the reply name.
 * On expiry the listener stays and swallows the late reply; the message is
 * taken back from the client's buffer so that it never reaches the service
 * after its caller has given up.
 */
export async function exchange(name: MessageName, payload: Reply, limitMs: number): Promise<Reply> {
  const socket = getServiceSocket()
  const replyName = replyNameOf(name)
  let withdraw: Withdraw | undefined
  try {
    return await withTimeout(
      () =>
        new Promise<Reply>((resolve) => {
          const off = socket.onCommand(replyName, (message) => {
            off()
            resolve(message.p)
          })
          withdraw = socket.send(name, payload)
        }),
      limitMs,
    )
  } catch (e) {
    if (isTimeout(e)) withdraw?.()
    throw e
  }
}

/** The general request: a refusal in the reply fails it with a `RefusalError`. */
export async function command<N extends RequestName>(
  name: N,
  values: PayloadOf<N> = {} as PayloadOf<N>,
  timeoutMs: number = limitOf(name),
): Promise<Reply> {
  const reply = await exchange(name, buildPayload(name, values), timeoutMs)
  const refusal = refusalFromReply(reply)
  if (refusal) throw refusal
  return reply
}

/** Hands the reply back whatever it holds; the caller judges its error fields. */
export async function plainCommand<N extends PlainRequestName>(
  name: N,
  values: PayloadOf<N> = {} as PayloadOf<N>,
  timeoutMs: number = limitOf(name),
): Promise<Reply> {
  return exchange(name, buildPayload(name, values), timeoutMs)
}

type PhoneName = 'phoneCodeRequest' | 'phoneCodeVerify' | 'phoneMoyskladConnect' | 'phoneStandaloneConnect'

function optionalNumber(value: unknown): number | undefined {
  return typeof value === 'number' ? value : undefined
}

export async function phoneCommand<N extends PhoneName>(name: N, values: PayloadOf<N>): Promise<Reply> {
  const reply = await exchange(name, buildPayload(name, values), limitOf(name))
  if (reply.error) {
    throw new PhoneAuthError(
      String(reply.error),
      reply.errorCode === undefined ? '' : String(reply.errorCode),
      optionalNumber(reply.retryAfter),
      optionalNumber(reply.attemptsLeft),
      optionalNumber(reply.lockNext),
    )
  }
  return reply
}

type TextErrorName = 'deviceAuth' | 'deviceWhoAmI' | 'workerAuth' | 'refreshDeviceJwt' | 'findDocument'

/** Requests whose reply error field fails them with the service's own text. */
export async function textErrorCommand<N extends TextErrorName>(
  name: N,
  values: PayloadOf<N> = {} as PayloadOf<N>,
): Promise<Reply> {
  const reply = await exchange(name, buildPayload(name, values), limitOf(name))
  if (reply.error) throw new Error(String(reply.error))
  return reply
}

/** Signs this computer out at the service; settles on the reply or after its limit, never fails. */
export async function deauthorizeDevice(): Promise<void> {
  if (!peekServiceSocket()) return
  try {
    await exchange('deviceLogout', buildPayload('deviceLogout'), limitOf('deviceLogout'))
  } catch {
    // The sign-out goes on locally whatever the service said.
  }
}

/** A message without a reply; dropped when no connection object exists. */
export function sendMessage<N extends FireAndForgetName>(name: N, values: PayloadOf<N>): void {
  const socket = peekServiceSocket()
  if (!socket) return
  socket.send(name, buildPayload(name, values))
}

/** Passes the payload of every message of a push name (and its other name) to the callback. */
export function onPush(name: PushName, callback: (payload: Reply) => void): () => void {
  const socket = getServiceSocket()
  const names = pushAliases[name] ?? [name]
  const removers = names.map((n) => socket.onCommand(n, (message) => callback(message.p)))
  return () => removers.forEach((remove) => remove())
}
