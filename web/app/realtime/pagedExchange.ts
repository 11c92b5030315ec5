// Shared machinery of the exchanges whose answer comes as several pages of
// one reply name: one listener, a page timer that each page may restart, and
// a chain that runs the calls of one operation one after another.
import { getServiceSocket } from './connection'
import type { MessageName } from '../catalogue/catalogue'
import { timeoutError } from './errors'
import { localAnswerer } from './localAnswers'
import type { ServiceMessage } from './envelope'
import { MAX_MESSAGE_CHARS, REPLY_TOO_LARGE, REPLY_TOO_LARGE_TEXT, frameCharsOf } from './boundedParser'
import { takeTurnOnCurrent, type Turn } from './replyTurns'
import type { ServiceSocket, Withdraw } from './serviceSocket'

/**
 * The most one reply may bring in all its pages: characters as they came and
 * rows. Pages are gathered before anything is cut, so each page under the
 * frame's bound does not bound the reply. The largest honest reply, a
 * 5,000-position document, is about 6.2 million characters.
 */
export const MAX_REPLY_CHARS = 2 * MAX_MESSAGE_CHARS
export const MAX_REPLY_ROWS = 100_000

/** A reply's running size; false once a page takes it over either bound. */
function replySize() {
  let chars = 0
  let rows = 0
  return (page: Record<string, unknown>): boolean => {
    chars += frameCharsOf(page)
    if (Array.isArray(page.items)) rows += page.items.length
    return chars <= MAX_REPLY_CHARS && rows <= MAX_REPLY_ROWS
  }
}

/** The page that stands for the rest of a reply refused as too large, as a refused frame does. */
const TOO_LARGE_PAGE = { error: REPLY_TOO_LARGE_TEXT, errorCode: REPLY_TOO_LARGE }

export interface PageControl<T> {
  /** Starts the page timer again with a new limit. */
  restartTimer(ms: number): void
  finish(value: T): void
  fail(error: unknown): void
}

/**
 * Once the name is free on the connection object, registers the listener of
 * replyName, sends the request and hands every page to onPage until it
 * finishes or fails. Expiry fails with "timeout" and takes the request back
 * from the client's buffer when it is still held there; otherwise the name
 * stays taken until the late answer's last page (isLastPage) has come.
 * Every ending removes the listener.
 */
export function pagedExchange<T>(options: {
  name: MessageName
  replyName: string
  payload: Record<string, unknown>
  firstLimitMs: number
  onPage(message: ServiceMessage, control: PageControl<T>): void
  isLastPage(page: Record<string, unknown>): boolean
  decorateFailure?(error: unknown): unknown
}): Promise<T> {
  const local = localAnswerer()
  if (local) return localPages(options, local(options.name, options.payload))
  return takeTurnOnCurrent(getServiceSocket, options.name, options.replyName).then(([socket, turn]) =>
    exchangePages(socket, turn, options),
  )
}

function exchangePages<T>(
  socket: ServiceSocket,
  turn: Turn,
  options: Parameters<typeof pagedExchange<T>>[0],
): Promise<T> {
  return new Promise<T>((resolve, reject) => {
    let timer: ReturnType<typeof setTimeout> | undefined
    let limitMs = options.firstLimitMs
    let done = false
    const fits = replySize()
    /** Refused before its last page: the name stays taken until the rest has come. */
    let refusedMidway = false
    const end = () => {
      done = true
      clearTimeout(timer)
      off()
    }
    const control: PageControl<T> = {
      restartTimer(ms) {
        limitMs = ms
        clearTimeout(timer)
        timer = setTimeout(() => {
          if (done) return
          end()
          if (withdraw()) turn.release()
          else turn.holdForLateAnswer(ms, (message) => options.isLastPage(message.p))
          reject(failure(timeoutError()))
        }, ms)
      },
      finish(value) {
        if (done) return
        end()
        turn.release()
        resolve(value)
      },
      fail(error) {
        end()
        if (refusedMidway) turn.holdForLateAnswer(limitMs, (message) => options.isLastPage(message.p))
        else turn.release()
        reject(failure(error))
      },
    }
    const failure = (error: unknown) => (options.decorateFailure ? options.decorateFailure(error) : error)
    const off = socket.onCommand(options.replyName, (message) => {
      if (done) return
      if (fits(message.p)) {
        // A page refused as it came may have been any page of the reply: the
        // rest of it may still come, and must not answer the next request.
        if (message.p.errorCode === REPLY_TOO_LARGE) refusedMidway = true
        options.onPage(message, control)
        return
      }
      console.warn(`[service-socket] ответ ${options.replyName} больше предела — не принят`)
      refusedMidway = !options.isLastPage(message.p)
      options.onPage({ c: message.c, p: { ...TOO_LARGE_PAGE } }, control)
    })
    control.restartTimer(options.firstLimitMs)
    // The timer can only fire after this line has run.
    const withdraw: Withdraw = socket.send(options.name, options.payload)
  })
}

/** The same page handling over pages answered on the page itself; no answer fails as an expired wait. */
function localPages<T>(
  options: Parameters<typeof pagedExchange<T>>[0],
  answered: Promise<Record<string, unknown>[]> | null,
): Promise<T> {
  return new Promise<T>((resolve, reject) => {
    let done = false
    const control: PageControl<T> = {
      restartTimer() {},
      finish(value) {
        if (done) return
        done = true
        resolve(value)
      },
      fail(error) {
        if (done) return
        done = true
        reject(options.decorateFailure ? options.decorateFailure(error) : error)
      },
    }
    void (answered ?? Promise.resolve([])).then(
      (pages) => {
        for (const p of pages) if (!done) options.onPage({ c: options.replyName, p }, control)
        control.fail(timeoutError())
      },
      (error: unknown) => control.fail(error),
    )
  })
}

/** Runs the calls of one operation strictly one after another; a failure does not break the chain. */
export function serialChain(): <T>(run: () => Promise<T>) => Promise<T> {
  let tail: Promise<unknown> = Promise.resolve()
  return <T>(run: () => Promise<T>) => {
    const next = tail.then(run, run)
    // The tail waits for the call, not for its answer: holding the answer
    // would keep a large document's contents alive after its screen closed.
    tail = next.then(
      () => undefined,
      () => undefined,
    )
    return next
  }
}
