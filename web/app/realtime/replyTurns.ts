// Replies carry no request id, so a reply is paired with its request by name
// and order alone. On one connection object at most one request of a name is
// in flight; a later one waits its turn. A request that expired keeps its
// name until its late answer has come and been dropped, its connection ended
// (a new connection never carries an old answer) or one more of its limits
// passed. So a late reply never settles a later request, a later request's
// own reply is never swallowed, and a lost reply costs at most one limit more.
import type { ServiceMessage } from './envelope'
import type { ServiceSocket } from './serviceSocket'

const lanes = new WeakMap<ServiceSocket, Map<string, Promise<void>>>()

export class Turn {
  private readonly sentIn: number
  private released = false

  constructor(
    private readonly socket: ServiceSocket,
    private readonly replyName: string,
    private readonly free: () => void,
  ) {
    this.sentIn = socket.connectionsEnded
  }

  /** Gives the name to the next request. */
  release(): void {
    if (this.released) return
    this.released = true
    this.free()
  }

  /**
   * Keeps the name after expiry until the late answer arrives (a message for
   * which isLast holds), the connection ends, or limitMs more pass without a
   * page of it: a long answer still coming in pages keeps the name.
   */
  holdForLateAnswer(limitMs: number, isLast: (message: ServiceMessage) => boolean = () => true): void {
    if (this.socket.connectionsEnded !== this.sentIn) {
      this.release()
      return
    }
    const done = () => {
      offReply()
      offEnd()
      clearTimeout(timer)
      this.release()
    }
    const offReply = this.socket.onCommand(this.replyName, (message) => {
      if (isLast(message)) {
        done()
        return
      }
      clearTimeout(timer)
      timer = setTimeout(done, limitMs)
    })
    const offEnd = this.socket.onConnectionEnd(done)
    let timer = setTimeout(done, limitMs)
  }
}

/** Waits until the request name is free on this connection object and takes it. */
export async function takeTurn(socket: ServiceSocket, name: string, replyName: string): Promise<Turn> {
  let names = lanes.get(socket)
  if (!names) {
    names = new Map()
    lanes.set(socket, names)
  }
  const before = names.get(name) ?? Promise.resolve()
  let free!: () => void
  const freed = new Promise<void>((resolve) => (free = resolve))
  const tail = before.then(() => freed)
  names.set(name, tail)
  void tail.then(() => {
    if (names.get(name) === tail) names.delete(name)
  })
  await before
  return new Turn(socket, replyName, free)
}

/**
 * Takes the name's turn on the current connection object. When the object
 * was replaced while the request waited, the turn is taken again on the new
 * one: a request sent on a destroyed object would only wait out its limit.
 */
export async function takeTurnOnCurrent(
  current: () => ServiceSocket,
  name: string,
  replyName: string,
): Promise<[ServiceSocket, Turn]> {
  for (;;) {
    const socket = current()
    const turn = await takeTurn(socket, name, replyName)
    if (current() === socket) return [socket, turn]
    turn.release()
  }
}
