// GET requests through the shell's HTTP client, which reaches only the
// service's hosts and the label host over https. The request is registered
// first so that an abort can cancel it at any point.
import { invoke } from './invoke'

export interface HttpFetchOptions {
  method?: 'GET'
  /** Time allowed to connect, in ms. */
  connectTimeout?: number
  signal?: AbortSignal
}

export interface HttpResponse {
  status: number
  ok: boolean
  body: Uint8Array
}

function aborted(signal: AbortSignal): unknown {
  return signal.reason ?? 'Request cancelled'
}

export async function httpFetch(url: string, options: HttpFetchOptions = {}): Promise<HttpResponse> {
  const { signal } = options
  if (signal?.aborted) throw aborted(signal)
  const rid = await invoke<number>('plugin:http|fetch', {
    url,
    method: options.method ?? 'GET',
    ...(options.connectTimeout === undefined ? {} : { connectTimeout: options.connectTimeout }),
  })
  const cancel = () => void invoke('plugin:http|fetch_cancel', { rid }).catch(() => {})
  if (signal?.aborted) {
    cancel()
    throw aborted(signal)
  }
  signal?.addEventListener('abort', cancel, { once: true })
  try {
    const head = await invoke<{ status: number }>('plugin:http|fetch_send', { rid })
    const body = await invoke<ArrayBuffer>('plugin:http|fetch_read_body', { rid })
    return { status: head.status, ok: head.status >= 200 && head.status < 300, body: new Uint8Array(body) }
  } catch (error) {
    if (signal?.aborted) throw aborted(signal)
    throw error
  } finally {
    signal?.removeEventListener('abort', cancel)
  }
}
