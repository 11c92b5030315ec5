// Errors that travel between the page's modules when a request to the
// service does not give the answer the caller wanted.
import { boundedText, type TextKind } from '../wire/textBounds'

export const TIMEOUT = 'timeout'
/** The name of a failure whose words tell the worker an answer was refused as it came (too large, wrong shape). */
export const WRONG_ANSWER = 'WrongAnswer'

/** The service's refusal of a request, read from its reply. */
export interface RefusalInfo {
  code: string
  message: string
  /** The reply's error field as text; empty when it has none or it is not text. */
  error?: string
  collector?: string | { name?: unknown }
  startedAt?: string
  stage?: string
  positionId?: string
  feature?: string
  missing?: unknown[]
  wrong?: unknown[]
}

/**
 * The service's no to a request: its code and details read into info, and
 * the reply itself, whose other fields (retry hints, a domain's own words)
 * the domain that asked may read.
 */
export class RefusalError extends Error {
  override readonly name = 'RefusalError'
  constructor(
    message: string,
    readonly info: RefusalInfo,
    readonly reply: Readonly<Record<string, unknown>> = {},
  ) {
    super(message)
  }
}

export class ServerRejectedError extends Error {
  override readonly name = 'ServerRejectedError'
  readonly serverRejected = true
}

export function timeoutError(): Error {
  return new Error(TIMEOUT)
}

export function isTimeout(e: unknown): boolean {
  return e instanceof Error && e.message === TIMEOUT
}

// A field the service meant as text, cut to its kind's length; anything else
// (an object, a list) has no text to show, so the screens fall back to their
// own words.
function text(value: unknown, kind: TextKind = 'short'): string {
  return boundedText(value, kind)
}

function optionalText(value: unknown): string | undefined {
  return value === undefined || value === null ? undefined : text(value)
}

function collectorOf(value: unknown): RefusalInfo['collector'] {
  if (typeof value === 'string') return text(value, 'name')
  if (value === null || typeof value !== 'object') return undefined
  const name = (value as { name?: unknown }).name
  return { ...value, name: typeof name === 'string' ? text(name, 'name') : name }
}

/** Reads the refusal fields of a reply; none when it carries neither errorCode nor error. */
export function refusalFromReply(payload: Record<string, unknown>): RefusalError | null {
  if (!payload.errorCode && !payload.error) return null
  const errorCode = text(payload.errorCode)
  const error = text(payload.error, 'message')
  const message = text(payload.message, 'message')
  const info: RefusalInfo = {
    code: errorCode,
    message: message || error,
    error,
    collector: collectorOf(payload.collector),
    startedAt: optionalText(payload.startedAt),
    stage: optionalText(payload.stage),
    positionId: optionalText(payload.positionId),
    feature: optionalText(payload.feature),
  }
  if (Array.isArray(payload.missing)) info.missing = payload.missing
  if (Array.isArray(payload.wrong)) info.wrong = payload.wrong
  return new RefusalError(error || message || errorCode || 'refused', info, payload)
}

/** The reply itself, or the refusal it carries thrown. */
export function answerOf<T extends Record<string, unknown>>(reply: T): T {
  const refusal = refusalFromReply(reply)
  if (refusal) throw refusal
  return reply
}

/**
 * The reply a refusal came in, for the rules that read a refusal as the
 * service's answer (a pause it asks for, words of its own); anything else is
 * thrown on: `command(…).catch(refusalReply)`.
 */
export function refusalReply(e: unknown): Readonly<Record<string, unknown>> {
  if (e instanceof RefusalError) return e.reply
  throw e
}
