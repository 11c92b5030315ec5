// The page's only road to the host: one script-message handler whose reply
// resolves with a JSON value or rejects with a text. Raw bytes cannot cross
// WebKit's reply as an ArrayBuffer, so the host tags them as base64.
import { messageOf } from '../words/messageOf'

type Handler = { postMessage(message: unknown): Promise<unknown> }

interface BridgeWindow {
  webkit?: { messageHandlers?: Record<string, Handler | undefined> }
}

const HANDLER = 'varnoket'
const BYTES_TAG = '__varnoketBytes'

function handler(): Handler | undefined {
  return (globalThis as unknown as BridgeWindow).webkit?.messageHandlers?.[HANDLER]
}

/** True when the page runs inside the desktop shell. */
export function insideShell(): boolean {
  return handler() !== undefined
}

function decodeBase64(text: string): ArrayBuffer {
  const raw = atob(text)
  const out = new Uint8Array(raw.length)
  for (let i = 0; i < raw.length; i++) out[i] = raw.charCodeAt(i)
  return out.buffer
}

function unwrap(value: unknown): unknown {
  if (value !== null && typeof value === 'object' && BYTES_TAG in value) {
    return decodeBase64(String((value as Record<string, unknown>)[BYTES_TAG]))
  }
  return value
}

/** Calls a native command or a shell service; rejects with the host's text. */
export async function invoke<T = unknown>(name: string, args: Record<string, unknown> = {}): Promise<T> {
  const h = handler()
  if (!h) throw 'Команда доступна только в приложении для компьютера'
  try {
    return unwrap(await h.postMessage({ cmd: name, args })) as T
  } catch (e) {
    throw messageOf(e)
  }
}
