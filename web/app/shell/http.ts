// GET requests through the shell's HTTP client, which reaches only the
// service's hosts and the label host over https. The request is registered
// first so that an abort can cancel it at any point.
import { invoke } from './invoke'

export interface HttpFetchOptions {
  method?: 'GET'
  /** Time allowed to connect, in ms. */
  connectTimeout?: number
  /** The most bytes the body may hold (the shell's own limit when not given). */
  maxBytes?: number
  signal?: AbortSignal
}

export interface HttpResponse {
  status: number
  ok: boolean
  body: Uint8Array
}

/** A response whose headers have arrived and whose body is still to be read. */
export interface HttpHead {
  status: number
  ok: boolean
  readBody(): Promise<Uint8Array>
  /** Gives the request up; a read in progress fails. */
  cancel(): void
}

function aborted(signal: AbortSignal): unknown {
  return signal.reason ?? 'Request cancelled'
}

/** Sends the request and resolves once the answer's status is known. */
export async function httpSend(url: string, options: HttpFetchOptions = {}): Promise<HttpHead> {
  const rid = await invoke<number>('plugin:http|fetch', {
    url,
    method: options.method ?? 'GET',
    ...(options.connectTimeout === undefined ? {} : { connectTimeout: options.connectTimeout }),
    ...(options.maxBytes === undefined ? {} : { maxBytes: options.maxBytes }),
  })
  const cancel = () => void invoke('plugin:http|fetch_cancel', { rid }).catch(() => {})
  const { signal } = options
  if (signal?.aborted) {
    cancel()
    throw aborted(signal)
  }
  signal?.addEventListener('abort', cancel, { once: true })
  try {
    const head = await invoke<{ status: number }>('plugin:http|fetch_send', { rid })
    return {
      status: head.status,
      ok: head.status >= 200 && head.status < 300,
      readBody: async () => new Uint8Array(await invoke<ArrayBuffer>('plugin:http|fetch_read_body', { rid })),
      cancel,
    }
  } catch (error) {
    signal?.removeEventListener('abort', cancel)
    if (signal?.aborted) throw aborted(signal)
    throw error
  }
}

export async function httpFetch(url: string, options: HttpFetchOptions = {}): Promise<HttpResponse> {
  const { signal } = options
  if (signal?.aborted) throw aborted(signal)
  const head = await httpSend(url, options)
  try {
    const body = await head.readBody()
    return { status: head.status, ok: head.ok, body }
  } catch (error) {
    if (signal?.aborted) throw aborted(signal)
    throw error
  } finally {
    signal?.removeEventListener('abort', head.cancel)
  }
}
