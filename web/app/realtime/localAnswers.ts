// While the page answers itself (demo mode) no request reaches a connection
// object: each is answered under its catalogue name by the local answerer,
// pushes come from a local bus, and every connection object made meanwhile
// is sealed, so nothing leaves the page.
import type { MessageName, PushName } from '../catalogue/catalogue'
import { disconnectSocket } from './connection'
import { markAnsweringLocally } from './localAnswering'
import { sealServiceSockets } from './serviceSocket'

export type Reply = Record<string, unknown>

/** The reply pages of a request, as the service would send them; null when the name has no local answer. */
export type LocalAnswerer = (name: MessageName, payload: Reply) => Promise<Reply[]> | null

type PushListener = (payload: Reply) => void

let answerer: LocalAnswerer | null = null
const pushListeners = new Map<string, Set<PushListener>>()

/** Starts (with an answerer) or ends (with null) answering locally; the connection object is dropped either way. */
export function answerLocally(given: LocalAnswerer | null): void {
  answerer = given
  markAnsweringLocally(given !== null)
  pushListeners.clear()
  sealServiceSockets(given !== null)
  disconnectSocket()
}

export function localAnswerer(): LocalAnswerer | null {
  return answerer
}

export function onLocalPush(name: PushName, listener: PushListener): () => void {
  let set = pushListeners.get(name)
  if (!set) {
    set = new Set()
    pushListeners.set(name, set)
  }
  set.add(listener)
  return () => set.delete(listener)
}

/** Delivers a push as if the service had sent it; nothing happens outside local answering. */
export function emitLocalPush(name: PushName, payload: Reply): void {
  if (!answerer) return
  for (const listener of [...(pushListeners.get(name) ?? [])]) listener(payload)
}
