// The pure rules of the service's print jobs: the decision in its order, the
// label-link rules and the journal's one-day window.
import { describe, expect, it, vi } from 'vitest'
import type { RegisteredPrinter } from '../settings/model'
import { checkLabelUrl } from './labelUrl'
import { decidePrintJob, type PrintCommand } from './printJobDecision'
import { JOURNAL_KEY, readJournal, writeJournal, type PrintJobJournal } from './printJobJournal'

const registered: RegisteredPrinter = { printerId: 'pp-1', name: 'Zebra', comment: 'упаковка' }
const job = (change: PrintCommand = {}): PrintCommand => ({
  jobId: 'j1',
  printerId: 'pp-1',
  documentId: 'd1',
  labelUrl: ' /labels/1.pdf ',
  copies: 1,
  ...change,
})
const journal: PrintJobJournal = { j1: { ok: false, error: 'бумага кончилась', at: 1 } }

describe('decidePrintJob', () => {
  it.each<[string, PrintCommand, PrintJobJournal, RegisteredPrinter | null, boolean, object]>([
    [
      'no jobId',
      job({ jobId: undefined }),
      {},
      registered,
      true,
      { action: 'refuse', jobId: '', code: 'no-job-id' },
    ],
    [
      'a blank jobId, even when repeated',
      job({ jobId: '  ' }),
      journal,
      registered,
      true,
      { code: 'no-job-id' },
    ],
    [
      'a journaled job in the browser with another printer',
      job({ printerId: 'pp-9' }),
      journal,
      null,
      false,
      { action: 'repeat', jobId: 'j1', ok: false, error: 'бумага кончилась' },
    ],
    ['a trimmed journaled jobId', job({ jobId: ' j1 ' }), journal, registered, true, { action: 'repeat' }],
    [
      'another printer with a registration',
      job({ printerId: 'pp-2' }),
      {},
      registered,
      true,
      { code: 'other-printer' },
    ],
    [
      'another printer outside the shell',
      job({ printerId: 'pp-2' }),
      {},
      registered,
      false,
      { code: 'other-printer' },
    ],
    [
      'another printer without a registration',
      job({ printerId: 'pp-2' }),
      {},
      null,
      true,
      { code: 'no-printer' },
    ],
    ['an empty printerId', job({ printerId: '' }), {}, registered, true, { action: 'print' }],
    ['outside the shell', job(), {}, registered, false, { code: 'not-available' }],
    ['outside the shell without a registration', job(), {}, null, false, { code: 'not-available' }],
    ['no registration', job(), {}, null, true, { code: 'no-printer' }],
    ['a blank link', job({ labelUrl: '  ' }), {}, registered, true, { code: 'no-url' }],
    ['a job inherited from Object', job({ jobId: 'constructor' }), {}, registered, true, { action: 'print' }],
  ])('%s', (_what, command, given, registration, desktop, expected) => {
    expect(decidePrintJob(command, given, registration, desktop)).toMatchObject(expected)
  })

  it('prints on the registered printer with the trimmed link', () => {
    expect(decidePrintJob(job(), {}, registered, true)).toEqual({
      action: 'print',
      jobId: 'j1',
      printerName: 'Zebra',
      copies: 1,
      labelUrl: '/labels/1.pdf',
    })
  })

  it.each<[unknown, number]>([
    [0, 1],
    [-3, 1],
    [undefined, 1],
    [Number.NaN, 1],
    ['3', 1],
    [2.7, 2],
    [25, 10],
    [10, 10],
  ])('copies %s print %i', (copies, printed) => {
    expect(decidePrintJob(job({ copies }), {}, registered, true)).toMatchObject({ copies: printed })
  })

  it('names both printers in the other-printer text', () => {
    expect(decidePrintJob(job({ printerId: 'pp-2' }), {}, registered, true)).toMatchObject({
      error:
        'Задание адресовано принтеру pp-2, а на этом рабочем месте зарегистрирован pp-1 («Zebra»). Печатать не стали.',
    })
  })
})

describe('checkLabelUrl', () => {
  const hosts = ['app.varnoket.ru', 'files.varnoket.ru', 'cdn1.ozone.ru']
  const base = 'https://app.varnoket.ru'
  it.each<[string, { url?: string; error?: string }]>([
    ['/labels/1.pdf', { url: 'https://app.varnoket.ru/labels/1.pdf' }],
    [' https://files.varnoket.ru/l/2.pdf ', { url: 'https://files.varnoket.ru/l/2.pdf' }],
    ['https://CDN1.Ozone.RU/x.pdf', { url: 'https://cdn1.ozone.ru/x.pdf' }],
    ['https://app.varnoket.ru:443/x.pdf', { url: 'https://app.varnoket.ru/x.pdf' }],
    ['   ', { error: 'Сервер не дал ссылку на этикетку' }],
    [
      'ftp://files.varnoket.ru/1.pdf',
      {
        error:
          'Ссылка на этикетку пришла с непонятной схемой (ftp://files.varnoket.ru/1.pdf) — печатать по такой нельзя, передайте в поддержку',
      },
    ],
    [
      'http://files.varnoket.ru/1.pdf',
      {
        error:
          'Ссылка на этикетку пришла с непонятной схемой (http://files.varnoket.ru/1.pdf) — печатать по такой нельзя, передайте в поддержку',
      },
    ],
    [
      'https://evil.files.varnoket.ru/1.pdf',
      {
        error:
          'Домен evil.files.varnoket.ru не разрешен в приложении — этикетку по такой ссылке не скачать, нужна новая сборка. Передайте в поддержку',
      },
    ],
    [
      'https://files.varnoket.ru:8443/1.pdf',
      { error: expect.stringContaining('Домен files.varnoket.ru:8443') },
    ],
    ['https://files.varnoket.ru.evil.com/1.pdf', { error: expect.stringContaining('не разрешен') }],
    ...['https://app.varnoket.ru@evil.example/1.pdf', 'https://user:pw@files.varnoket.ru/1.pdf'].map(
      (link): [string, { error: string }] => [
        link,
        {
          error: `Ссылка на этикетку содержит имя пользователя (${link}) — печатать по такой нельзя, передайте в поддержку`,
        },
      ],
    ),
  ])('%s', (url, expected) => {
    expect(checkLabelUrl(url, base, hosts)).toEqual(expected)
  })

  it('names a link it cannot read', () => {
    expect(checkLabelUrl('https://[x/1.pdf', 'not a base', hosts)).toEqual({
      error: 'Ссылку на этикетку не удалось разобрать: https://[x/1.pdf',
    })
  })
})

describe('the print job journal', () => {
  const HOUR = 3_600_000
  const now = Date.UTC(2026, 2, 1, 12)

  it.each<[string, number, boolean]>([
    ['23 h 59 min', 24 * HOUR - 60_000, true],
    ['24 h', 24 * HOUR, false],
  ])('keeps an entry written %s ago at the next save: %s', async (_what, age, kept) => {
    localStorage.setItem(JOURNAL_KEY, JSON.stringify({ old: { ok: true, error: null, at: now - age } }))
    await writeJournal('new', { ok: false, error: 'нет' }, now)
    const stored = readJournal()
    expect(Object.keys(stored).sort()).toEqual(kept ? ['new', 'old'] : ['new'])
    expect(stored.new).toEqual({ ok: false, error: 'нет', at: now })
  })

  it('reads damaged storage as empty and keeps only well-formed entries', () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {})
    localStorage.setItem(JOURNAL_KEY, '{not json')
    expect(readJournal()).toEqual({})
    expect(String(warn.mock.calls[0]?.[0])).toContain('журнал заданий повреждён')
    localStorage.setItem(
      JOURNAL_KEY,
      JSON.stringify({ a: { ok: 'yes', error: null, at: 1 }, b: { ok: true, error: null, at: 2 }, c: null }),
    )
    expect(Object.keys(readJournal())).toEqual(['b'])
    warn.mockRestore()
  })

  it('keeps no job number longer than 128 characters and cuts long error texts', async () => {
    await writeJournal('x'.repeat(129), { ok: true, error: null }, now)
    await writeJournal('j2', { ok: false, error: 'ж'.repeat(5000) }, now)
    expect(Object.keys(readJournal())).toEqual(['j2'])
    expect(readJournal().j2!.error).toHaveLength(300)
    expect(decidePrintJob(job({ jobId: 'x'.repeat(129) }), {}, registered, true)).toMatchObject({
      action: 'refuse',
      code: 'no-job-id',
    })
  })

  it('goes on when storage refuses the write', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {})
    const full = {
      getItem: () => null,
      setItem: () => {
        throw new Error('quota')
      },
    } as unknown as Storage
    vi.stubGlobal('localStorage', full)
    await expect(writeJournal('j', { ok: true, error: null }, now)).resolves.toBeUndefined()
    expect(String(warn.mock.calls[0]?.[0])).toContain('не удалось сохранить журнал заданий')
    vi.unstubAllGlobals()
    warn.mockRestore()
  })
})
