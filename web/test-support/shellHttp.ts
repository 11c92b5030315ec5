// For tests: the shell's HTTP client over the test's own fetch, answering the
// page bridge's `plugin:http|…` calls as the shell does: a request is
// registered, sent, its body read within its byte limit, or cancelled.
import type { Posted } from './fakeShell'

const SHELL_LIMIT = 20 * 1024 * 1024

interface Open {
  url: string
  maxBytes: number
  abort: AbortController
  answer?: Response
}

async function readWithin(request: Open): Promise<ArrayBuffer> {
  const tooLarge = () => {
    request.abort.abort()
    return new Error(`the response body is larger than ${request.maxBytes} bytes`)
  }
  if (Number(request.answer!.headers.get('content-length') ?? 0) > request.maxBytes) throw tooLarge()
  const pieces: Uint8Array[] = []
  let size = 0
  for await (const piece of request.answer!.body ?? []) {
    size += piece.length
    if (size > request.maxBytes) throw tooLarge()
    pieces.push(piece)
  }
  return Uint8Array.from(Buffer.concat(pieces)).buffer
}

/** A bridge reply for `fakeHostForEachTest`; calls other than HTTP get `rest`. */
export function shellHttp(rest: (m: Posted) => Promise<unknown> = async () => null) {
  const open = new Map<number, Open>()
  let next = 1
  const find = (rid: unknown): Open => {
    const request = open.get(Number(rid))
    if (!request) throw new Error(`no request is open under the id ${String(rid)}`)
    return request
  }
  return async (m: Posted): Promise<unknown> => {
    switch (m.cmd) {
      case 'plugin:http|fetch': {
        const maxBytes = typeof m.args.maxBytes === 'number' ? m.args.maxBytes : SHELL_LIMIT
        open.set(next, { url: String(m.args.url), maxBytes, abort: new AbortController() })
        return next++
      }
      case 'plugin:http|fetch_send': {
        const request = find(m.args.rid)
        request.answer = await fetch(request.url, { signal: request.abort.signal })
        return { status: request.answer.status, statusText: request.answer.statusText, url: request.url }
      }
      case 'plugin:http|fetch_read_body': {
        const request = find(m.args.rid)
        try {
          return await readWithin(request)
        } finally {
          open.delete(Number(m.args.rid))
        }
      }
      case 'plugin:http|fetch_cancel':
        find(m.args.rid).abort.abort()
        open.delete(Number(m.args.rid))
        return null
      default:
        return rest(m)
    }
  }
}
