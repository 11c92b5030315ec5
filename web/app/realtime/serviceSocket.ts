// One connection object: the Socket.IO socket, the listeners by message
// name and the connection state. Replaced whenever the credential changes.
import { io, type Socket } from 'socket.io-client'
import { boundedParser } from './boundedParser'
import { boundedTransports } from './boundedTransports'
import { EVENT_NAME, ROUTE_TO_BACK, SOCKET_PATH, readMessage, type ServiceMessage } from './envelope'

export interface ConnectionState {
  connect: boolean
  message: string
  lastError: string
}

export type CommandListener = (message: ServiceMessage) => void
export type StateListener = (state: ConnectionState) => void
export type ConnectErrorHandler = (error: Error, socket: ServiceSocket) => void
/** Takes a sent message back when it still waits in the client's buffer; true when it did. */
export type Withdraw = () => boolean
/** The pause before the next try, by the page's one reconnect rhythm. */
export type NextPause = () => number

export function resolveErrorMessage(text: string): string {
  if (text.includes('Invalid signature')) return 'Application build is outdated.'
  if (text.includes('Authentication error')) return 'Authentication failed. Please refresh page.'
  if (text !== '') return 'Connection failed. Please refresh page.'
  return ''
}

let sealedFromNow = false

/** Connection objects made from now on never connect and drop every message (true), or work normally (false). */
export function sealServiceSockets(on: boolean): void {
  sealedFromNow = on
}

export class ServiceSocket {
  readonly socket: Socket
  readonly eventName = EVENT_NAME
  readonly commandListeners = new Map<string, Set<CommandListener>>()
  readonly stateListeners = new Set<StateListener>()
  private state: ConnectionState = { connect: false, message: '', lastError: '' }
  private wired = false
  private retryTimer: ReturnType<typeof setTimeout> | null = null
  private readonly sealed = sealedFromNow
  private revoked = false
  private ended = 0
  private readonly endListeners = new Set<() => void>()

  constructor(
    url: string,
    /** The credential this object presents; fixed for its whole life. */
    readonly token: string,
    private readonly onConnectError: ConnectErrorHandler,
    private readonly nextPause: NextPause,
  ) {
    // forceNew: every connection object owns its own manager, so destroying
    // it never leaves a shared connection presenting a stale token.
    // The client library's own reconnection is off: it starts again from its
    // first delay after every connection that opened, so a service that ends
    // each connection at once would get one a second; and it does not come
    // back at all after a connection the service ended. This object comes
    // back itself, at the page's one rhythm.
    this.socket = io(url, {
      path: SOCKET_PATH,
      transports: boundedTransports,
      auth: { token },
      forceNew: true,
      reconnection: false,
      autoConnect: !this.sealed,
      parser: boundedParser,
    })
    this.socket.on('disconnect', (reason) => {
      this.endConnection()
      if (reason !== 'io client disconnect') this.reconnectLater()
    })
  }

  /** How many connections of this object have ended; an answer owed on one of them never comes. */
  get connectionsEnded(): number {
    return this.ended
  }

  /** Calls the listener whenever a connection of this object ends, destroying included. */
  onConnectionEnd(listener: () => void): () => void {
    this.endListeners.add(listener)
    return () => this.endListeners.delete(listener)
  }

  private endConnection(): void {
    this.ended += 1
    for (const listener of [...this.endListeners]) listener()
  }

  get isWired(): boolean {
    return this.wired
  }

  init(): void {
    if (this.wired) return
    this.wired = true
    this.socket.on('connect', () => this.setState({ connect: true, lastError: '' }))
    this.socket.on('disconnect', () => this.setState({ connect: false }))
    this.socket.on('connect_error', (error: Error) => {
      const text = error?.message ?? ''
      this.setState({ lastError: text, message: resolveErrorMessage(text) })
      this.onConnectError(error, this)
    })
    this.socket.on(EVENT_NAME, (raw: unknown) => this.dispatch(raw))
  }

  /**
   * Connects again after the rhythm's pause: after a lost transport, a
   * connection the service ended or a handshake it refused for a reason
   * other than the credential.
   */
  reconnectLater(): void {
    if (this.sealed || this.revoked || this.retryTimer !== null || this.socket.connected) return
    this.retryTimer = setTimeout(() => {
      this.retryTimer = null
      this.socket.connect()
    }, this.nextPause())
  }

  /** The service revoked the credential this object presents: it never connects again. */
  revoke(): void {
    this.revoked = true
    if (this.retryTimer !== null) clearTimeout(this.retryTimer)
    this.retryTimer = null
  }

  private dispatch(raw: unknown): void {
    const message = readMessage(raw)
    if (!message) return
    console.log('[service-socket] ← cmd:', message.c, Object.keys(message.p))
    const listeners = this.commandListeners.get(message.c)
    if (!listeners) return
    for (const listener of [...listeners]) listener(message)
  }

  send(name: string, payload: Record<string, unknown>, route: number = ROUTE_TO_BACK): Withdraw {
    if (this.sealed) {
      console.log('[service-socket] не отправлено (страница отвечает сама):', name)
      return () => false
    }
    const buffer = this.socket.sendBuffer
    const before = buffer.length
    this.socket.emit(EVENT_NAME, { c: name, p: payload, r: route })
    // While not connected the client holds the packet and sends it on the
    // next connect; keep a handle so a caller that gave up can take it back.
    const held = buffer.length > before ? buffer[buffer.length - 1] : undefined
    return () => {
      if (!held) return false
      const list = this.socket.sendBuffer
      const at = list.indexOf(held)
      if (at < 0) return false
      list.splice(at, 1)
      return true
    }
  }

  onCommand(name: string, listener: CommandListener): () => void {
    let set = this.commandListeners.get(name)
    if (!set) {
      set = new Set()
      this.commandListeners.set(name, set)
    }
    set.add(listener)
    return () => this.offCommand(name, listener)
  }

  offCommand(name: string, listener?: CommandListener): void {
    const set = this.commandListeners.get(name)
    if (!set) return
    if (listener) set.delete(listener)
    else set.clear()
    if (set.size === 0) this.commandListeners.delete(name)
  }

  getState(): ConnectionState {
    return { ...this.state }
  }

  subscribeState(listener: StateListener): () => void {
    this.stateListeners.add(listener)
    listener(this.getState())
    return () => this.stateListeners.delete(listener)
  }

  private setState(change: Partial<ConnectionState>): void {
    this.state = { ...this.state, ...change }
    for (const listener of [...this.stateListeners]) listener(this.getState())
  }

  destroy(): void {
    if (this.retryTimer !== null) clearTimeout(this.retryTimer)
    this.retryTimer = null
    this.endConnection()
    this.endListeners.clear()
    this.commandListeners.clear()
    this.stateListeners.clear()
    this.socket.removeAllListeners()
    this.socket.sendBuffer.length = 0
    this.socket.disconnect()
  }
}
