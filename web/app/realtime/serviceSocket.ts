// One connection object: the Socket.IO socket, the listeners by message
// name and the connection state. Replaced whenever the credential changes.
import { io, type Socket } from 'socket.io-client'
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

/** The wait before the next try of something that keeps failing: 1 s, doubling, at most 30 s. */
export function retryDelayMs(attempt: number): number {
  return Math.min(1000 * 2 ** attempt, 30_000)
}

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
  private retries = 0
  private readonly sealed = sealedFromNow
  private revoked = false
  private ended = 0
  private readonly endListeners = new Set<() => void>()

  constructor(
    url: string,
    /** The credential this object presents; fixed for its whole life. */
    readonly token: string,
    private readonly onConnectError: ConnectErrorHandler,
  ) {
    // forceNew: every connection object owns its own manager, so destroying
    // it never leaves a shared connection presenting a stale token.
    this.socket = io(url, {
      path: SOCKET_PATH,
      transports: ['polling', 'websocket'],
      auth: { token },
      forceNew: true,
      autoConnect: !this.sealed,
    })
    this.socket.on('connect', () => {
      this.retries = 0
    })
    this.socket.on('disconnect', (reason) => {
      this.endConnection()
      // The client comes back by itself after a lost transport, but not when
      // the service ended the connection (a graceful shutdown or restart
      // does): finished work queued on this device must still go by itself.
      if (reason === 'io server disconnect') this.reconnectLater()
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
   * Connects again later, each time a while longer: after a refused handshake
   * or a connection the service ended, where the client library gives up.
   */
  reconnectLater(): void {
    if (this.sealed || this.revoked || this.retryTimer !== null || this.socket.active) return
    const delay = retryDelayMs(this.retries)
    this.retries += 1
    this.retryTimer = setTimeout(() => {
      this.retryTimer = null
      this.socket.connect()
    }, delay)
  }

  /** The service revoked the credential this object presents: it never connects again. */
  revoke(): void {
    this.revoked = true
    this.socket.io.reconnection(false)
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
