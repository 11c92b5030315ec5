// The printing gateway over a stand-in page bridge: the label download's two
// deadlines and its texts, and the print call's limit.
import { afterEach, describe, expect, it, vi } from 'vitest'
import { installFakeShell, removeFakeShell, type Posted } from '../../test-support/fakeShell'
import {
  LABEL_TOO_LARGE_TEXT,
  MAX_LABEL_BYTES,
  PRINT_DEADLINE_TEXT,
  downloadLabel,
  labelFetchErrorText,
  printLabelBytes,
} from './gateway'
import { BROWSER_REFUSAL } from './desktop'
import { DOWNLOAD_DEADLINE_TEXT } from './labelDownload'

const PDF = btoa('%PDF-1.4 label')
const never = () => new Promise(() => {})

/** A bridge whose HTTP answers the test gives per step. */
function httpBridge(steps: { send?: () => Promise<unknown>; body?: () => Promise<unknown> }): Posted[] {
  return installFakeShell(async (m) => {
    if (m.cmd === 'plugin:http|fetch') return 7
    if (m.cmd === 'plugin:http|fetch_send') return (steps.send ?? (async () => ({ status: 200 })))()
    if (m.cmd === 'plugin:http|fetch_read_body')
      return (steps.body ?? (async () => ({ __varnoketBytes: PDF })))()
    return null
  })
}

const cancelled = (seen: Posted[]) =>
  seen.some((m) => m.cmd === 'plugin:http|fetch_cancel' && m.args.rid === 7)

afterEach(() => {
  removeFakeShell()
  vi.useRealTimers()
  vi.restoreAllMocks()
})

describe('downloadLabel', () => {
  it('GETs with the 30-second connect limit and answers the bytes', async () => {
    const seen = httpBridge({})
    const bytes = await downloadLabel('https://files.varnoket.ru/1.pdf')
    expect(new TextDecoder().decode(bytes)).toBe('%PDF-1.4 label')
    expect(seen[0]).toEqual({
      cmd: 'plugin:http|fetch',
      args: { url: 'https://files.varnoket.ru/1.pdf', method: 'GET', connectTimeout: 30000 },
    })
  })

  it.each<[string, Parameters<typeof httpBridge>[0], string, boolean]>([
    [
      'a 404',
      { send: async () => ({ status: 404 }) },
      'Не удалось скачать этикетку: сервер ответил 404',
      true,
    ],
    ['an empty 200', { body: async () => ({ __varnoketBytes: '' }) }, 'Этикетка пришла пустой', false],
    [
      'a broken body',
      { body: () => Promise.reject(new Error('connection reset')) },
      'Этикетка скачалась не до конца: connection reset',
      false,
    ],
    [
      'a body the shell stopped reading at its limit',
      { body: () => Promise.reject(new Error('the response body is larger than 20971520 bytes')) },
      'Файл этикетки больше 20 МБ — это не похоже на этикетку, на принтер его не отправили. Передайте в поддержку',
      false,
    ],
    [
      'a refused host',
      { send: () => Promise.reject(new Error('url not allowed on the configured scope: https://x')) },
      'url not allowed on the configured scope: https://x',
      false,
    ],
  ])('ends %s in its text', async (_what, steps, text, cancels) => {
    vi.spyOn(console, 'warn').mockImplementation(() => {})
    const seen = httpBridge(steps)
    await expect(downloadLabel('https://files.varnoket.ru/1.pdf')).rejects.toThrow(text)
    expect(cancelled(seen)).toBe(cancels)
  })

  it.each<[string, Parameters<typeof httpBridge>[0]]>([
    ['the headers', { send: never }],
    ['the body', { body: never }],
  ])('gives up after 30 s waiting for %s and cancels the request', async (_what, steps) => {
    vi.useFakeTimers()
    vi.spyOn(console, 'warn').mockImplementation(() => {})
    const seen = httpBridge(steps)
    const pending = downloadLabel('https://files.varnoket.ru/1.pdf')
    const outcome = pending.then(
      () => 'resolved',
      (e: Error) => e.message,
    )
    await vi.advanceTimersByTimeAsync(29_999)
    expect(cancelled(seen)).toBe(false)
    await vi.advanceTimersByTimeAsync(1)
    expect(await outcome).toBe(DOWNLOAD_DEADLINE_TEXT)
    expect(DOWNLOAD_DEADLINE_TEXT).toContain('не скачалась за 30 секунд')
    expect(cancelled(seen)).toBe(true)
  })

  it('refuses outside the application shell', async () => {
    await expect(downloadLabel('https://files.varnoket.ru/1.pdf')).rejects.toThrow(BROWSER_REFUSAL)
  })
})

describe('labelFetchErrorText', () => {
  it.each<[string, string]>([
    ['URL scheme "x" is not supported', 'не удалось привязать к адресу сервера'],
    ['url not allowed on the configured scope: https://a', 'Домен ссылки на этикетку не разрешен'],
    ['Failed to fetch', 'связь с сервером оборвалась'],
    ['NetworkError when attempting', 'связь с сервером оборвалась'],
    ['Не удалось скачать этикетку: сервер ответил 500', 'Не удалось скачать этикетку: сервер ответил 500'],
  ])('%s', (message, text) => {
    expect(labelFetchErrorText(message)).toContain(text)
  })
})

describe('printLabelBytes', () => {
  const bytes = new Uint8Array([37, 80, 68, 70])

  it('sends print_bytes with the defaults and passes the host refusal on unchanged', async () => {
    const seen = installFakeShell(async () => {
      throw new Error('Это не PDF — возможно, ссылка ведёт на страницу с ошибкой')
    })
    await expect(printLabelBytes(bytes)).rejects.toThrow(
      /^Это не PDF — возможно, ссылка ведёт на страницу с ошибкой$/,
    )
    expect(seen).toEqual([
      { cmd: 'print_bytes', args: { data: [37, 80, 68, 70], printerName: null, format: null, copies: 1 } },
    ])
  })

  it('stops waiting after 60 s', async () => {
    vi.useFakeTimers()
    installFakeShell(never)
    const outcome = printLabelBytes(bytes, { printerName: 'Zebra', copies: 2 }).catch((e: Error) => e.message)
    await vi.advanceTimersByTimeAsync(60_000)
    expect(await outcome).toBe(PRINT_DEADLINE_TEXT)
    expect(PRINT_DEADLINE_TEXT).toContain('Принтер не ответил за 60 секунд')
  })

  it('refuses a file over 20 MB before it reaches the host', async () => {
    const seen = installFakeShell()
    await expect(printLabelBytes(new Uint8Array(MAX_LABEL_BYTES + 1))).rejects.toThrow(LABEL_TOO_LARGE_TEXT)
    expect(seen).toEqual([])
  })
})
