// The label PDF fetched through the shell's HTTP client. The headers and the
// body each get their own deadline, so a server that stalls in either phase
// ends in a text the worker can act on.
import { httpSend, type HttpHead } from '../shell/http'
import { raceWithDeadline } from './deadline'
import { messageOf } from '../words/messageOf'
import { requireDesktopApp } from './desktop'

export const DOWNLOAD_LIMIT_MS = 30_000

/**
 * Bytes cross the bridge as a JSON array at about a second per megabyte with
 * the window blocked meanwhile; a label this large is no label. The shell's
 * HTTP client stops reading an answer at the same size.
 */
export const MAX_LABEL_BYTES = 20 * 1024 * 1024
export const LABEL_TOO_LARGE_TEXT =
  'Файл этикетки больше 20 МБ — это не похоже на этикетку, на принтер его не отправили. Передайте в поддержку'
const SHELL_BODY_TOO_LARGE = 'the response body is larger than'

const seconds = (ms: number) => Math.round(ms / 1000)

export const DOWNLOAD_DEADLINE_TEXT = `Этикетка не скачалась за ${seconds(DOWNLOAD_LIMIT_MS)} секунд — сервер не отдал файл. Попробуйте еще раз; если повторится, передайте в поддержку`

/** Maps a download error to what the worker is told. */
export function labelFetchErrorText(message: string): string {
  const m = message.toLowerCase()
  if (m.includes('scheme') && m.includes('not support')) {
    return 'Ссылку на этикетку не удалось привязать к адресу сервера — печатать по ней нельзя. Передайте в поддержку'
  }
  if (m.includes('not allowed') || m.includes('scope')) {
    return 'Домен ссылки на этикетку не разрешен в приложении — нужна сборка с этим доменом. Передайте в поддержку'
  }
  if (m.includes('failed to fetch') || m.includes('load failed') || m.includes('networkerror')) {
    return 'Этикетку не удалось скачать — связь с сервером оборвалась. Проверьте интернет и попробуйте еще раз; если связь есть, передайте в поддержку'
  }
  return message
}

const isDeadline = (e: unknown) => messageOf(e) === DOWNLOAD_DEADLINE_TEXT

/** GETs the label and answers its bytes; every failure carries the worker's text. */
export async function downloadLabel(url: string): Promise<Uint8Array> {
  requireDesktopApp()
  const giveUp = new AbortController()
  let head: HttpHead
  try {
    head = await raceWithDeadline(
      httpSend(url, { method: 'GET', connectTimeout: DOWNLOAD_LIMIT_MS, signal: giveUp.signal }),
      DOWNLOAD_LIMIT_MS,
      DOWNLOAD_DEADLINE_TEXT,
    )
  } catch (e) {
    // A request given up on is not left open in the shell.
    if (isDeadline(e)) giveUp.abort(e)
    throw new Error(messageOf(e), { cause: e })
  }
  if (!head.ok) {
    head.cancel()
    throw new Error(`Не удалось скачать этикетку: сервер ответил ${head.status}`)
  }
  let body: Uint8Array
  try {
    body = await raceWithDeadline(head.readBody(), DOWNLOAD_LIMIT_MS, DOWNLOAD_DEADLINE_TEXT)
  } catch (e) {
    console.warn('[печать] тело ответа не прочиталось:', e)
    if (messageOf(e).includes(SHELL_BODY_TOO_LARGE)) throw new Error(LABEL_TOO_LARGE_TEXT, { cause: e })
    if (isDeadline(e)) {
      head.cancel()
      throw e
    }
    throw new Error(`Этикетка скачалась не до конца: ${messageOf(e)}`, { cause: e })
  }
  if (body.length === 0) throw new Error('Этикетка пришла пустой')
  return body
}
