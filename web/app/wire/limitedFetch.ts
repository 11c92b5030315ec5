// A small text of the service (a token, a version file). The engine would
// read whatever an answer holds, endless or not, into the page's memory; so
// the body is read piece by piece against a byte limit and the whole load
// against a time limit, and past either the load is aborted rather than read
// to the end. Inside the program the shell's HTTP client loads it: the
// engine's network process, told to stop, still reads a body with a length
// to its end to keep the connection, and holds one without a length open.
import { httpSend } from '../shell/http'
import { insideShell } from '../shell/invoke'
import { messageOf } from '../words/messageOf'

export interface LoadLimits {
  /** The most bytes the body may hold. */
  maxBytes: number
  /** Time for the whole load, headers and body. */
  timeoutMs: number
}

export interface LimitedAnswer {
  ok: boolean
  status: number
  /** The body as UTF-8 text; empty for an answer that is not ok (its body is not read). */
  text: string
}

export class LoadRefused extends Error {
  override name = 'LoadRefused'
}

function declaredLength(answer: Response): number | null {
  const header = answer.headers.get('content-length')
  const length = header === null ? NaN : Number(header)
  return Number.isFinite(length) ? length : null
}

function tooLarge(maxBytes: number): LoadRefused {
  return new LoadRefused(`ответ больше ${maxBytes} байт — дочитывать не стали`)
}

async function readLimited(answer: Response, maxBytes: number, giveUp: AbortController): Promise<string> {
  if ((declaredLength(answer) ?? 0) > maxBytes) throw tooLarge(maxBytes)
  if (!answer.body) return ''
  const reader = answer.body.getReader()
  const decoder = new TextDecoder()
  let received = 0
  let text = ''
  for (;;) {
    const { done, value } = await reader.read()
    if (done) return text + decoder.decode()
    received += value.byteLength
    if (received > maxBytes) {
      const refusal = tooLarge(maxBytes)
      giveUp.abort(refusal)
      throw refusal
    }
    text += decoder.decode(value, { stream: true })
  }
}

async function throughShell(url: string, maxBytes: number, giveUp: AbortController): Promise<LimitedAnswer> {
  const head = await httpSend(url, { maxBytes, signal: giveUp.signal })
  try {
    if (!head.ok) {
      head.cancel()
      return { ok: false, status: head.status, text: '' }
    }
    // A body past the limit is refused by the shell, which drops its connection.
    const body = await head.readBody().catch((e: unknown) => {
      throw messageOf(e).includes('larger than') ? tooLarge(maxBytes) : e
    })
    return { ok: true, status: head.status, text: new TextDecoder().decode(body) }
  } finally {
    giveUp.signal.removeEventListener('abort', head.cancel)
  }
}

/** GETs the address and reads its body within the limits; a load past them fails with `LoadRefused`. */
export async function fetchLimitedText(
  url: string,
  limits: LoadLimits,
  init: Omit<RequestInit, 'signal'> = {},
): Promise<LimitedAnswer> {
  const giveUp = new AbortController()
  const timer = setTimeout(
    () => giveUp.abort(new LoadRefused(`ответ не пришел за ${Math.round(limits.timeoutMs / 1000)} с`)),
    limits.timeoutMs,
  )
  try {
    if (insideShell()) return await throughShell(url, limits.maxBytes, giveUp)
    const answer = await fetch(url, { ...init, signal: giveUp.signal })
    if (!answer.ok) return { ok: false, status: answer.status, text: '' }
    return { ok: true, status: answer.status, text: await readLimited(answer, limits.maxBytes, giveUp) }
  } catch (e) {
    throw giveUp.signal.aborted ? giveUp.signal.reason : e
  } finally {
    // Whatever was not read, a refused body or one of an answer that is not
    // ok, is not left loading.
    if (!giveUp.signal.aborted) giveUp.abort()
    clearTimeout(timer)
  }
}
