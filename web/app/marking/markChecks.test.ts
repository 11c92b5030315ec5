// Batches, deadlines and the reading of the service's answers about marking codes.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import {
  ANSWER_DEADLINE_MS,
  BATCH_DELAY_MS,
  createMarkCheckQueue,
  type MarkCheckQueue,
} from './markCheckQueue'
import {
  failedMarks,
  markNotice,
  markNoticeSummary,
  normalizeMarkCheck,
  type MarkCheckResult,
} from './markStatus'

let sent: string[][]
let receive: (payload: Record<string, unknown>) => void
let heard: MarkCheckResult[][]
let queue: MarkCheckQueue

beforeEach(() => {
  vi.useFakeTimers()
  sent = []
  heard = []
  queue = createMarkCheckQueue({
    send: (codes) => sent.push(codes),
    listen: (r) => (receive = r),
  })
  queue.onResults((results) => heard.push(results))
  queue.setEnabled(true)
})
afterEach(() => vi.useRealTimers())

const codes = (n: number, from = 0) => Array.from({ length: n }, (_, i) => `code-${from + i}`)

describe('batches', () => {
  it('sends 99 quick codes as one batch 500 ms after the first, in scan order', () => {
    for (const code of codes(99)) {
      queue.queue(code)
      vi.advanceTimersByTime(4)
    }
    expect(sent).toEqual([])
    vi.advanceTimersByTime(BATCH_DELAY_MS - 99 * 4)
    expect(sent).toEqual([codes(99)])
  })

  it('sends at once when the 100th code arrives, and starts a new batch after it', () => {
    for (const code of codes(100)) queue.queue(code)
    expect(sent).toEqual([codes(100)])
    queue.queue('code-100')
    vi.advanceTimersByTime(BATCH_DELAY_MS - 1)
    expect(sent).toHaveLength(1)
    vi.advanceTimersByTime(1)
    expect(sent[1]).toEqual(['code-100'])
  })

  it('does not restart the timer: a later code leaves with the first', () => {
    queue.queue('a')
    vi.advanceTimersByTime(400)
    queue.queue('b')
    vi.advanceTimersByTime(100)
    expect(sent).toEqual([['a', 'b']])
  })

  it('refuses an empty code and every code while switched off', () => {
    expect(queue.queue('')).toBe(false)
    queue.setEnabled(false)
    expect(queue.queue('a')).toBe(false)
    vi.advanceTimersByTime(ANSWER_DEADLINE_MS * 2)
    expect(sent).toEqual([])
    expect(heard).toEqual([])
  })

  it('flushes what waits at once, and nothing when nothing waits', () => {
    queue.flush()
    queue.queue('a')
    queue.flush()
    expect(sent).toEqual([['a']])
    vi.advanceTimersByTime(BATCH_DELAY_MS)
    expect(sent).toHaveLength(1)
  })
})

describe('deadlines and answers', () => {
  const notChecked = (code: string) => [{ code, status: 'NOT_CHECKED', ok: true, message: 'Код не проверен' }]

  it('gives NOT_CHECKED 15 s after sending to a code without an answer, and the late answer after it', () => {
    queue.queue('a')
    queue.queue('b')
    vi.advanceTimersByTime(BATCH_DELAY_MS)
    receive({ results: [{ code: 'a', ok: true, status: 'INTRODUCED' }] })
    vi.advanceTimersByTime(ANSWER_DEADLINE_MS - 1)
    expect(heard).toHaveLength(1)
    vi.advanceTimersByTime(1)
    expect(heard[1]).toEqual(notChecked('b'))
    receive({ results: [{ code: 'b', ok: false, status: 'RETIRED' }] })
    expect(heard[2]).toEqual([{ code: 'b', status: 'RETIRED', ok: false, message: 'Код списан' }])
    vi.advanceTimersByTime(ANSWER_DEADLINE_MS)
    expect(heard).toHaveLength(3)
  })

  it('keeps one deadline for a code queued again while it awaits an answer', () => {
    queue.queue('a')
    vi.advanceTimersByTime(BATCH_DELAY_MS + 10_000)
    queue.queue('a')
    vi.advanceTimersByTime(BATCH_DELAY_MS)
    vi.advanceTimersByTime(ANSWER_DEADLINE_MS - 1)
    expect(heard).toEqual([])
    vi.advanceTimersByTime(1)
    expect(heard).toEqual([notChecked('a')])
  })

  it('switching off sends nothing waiting and cancels deadlines; an answer still arrives', () => {
    queue.queue('sent')
    vi.advanceTimersByTime(BATCH_DELAY_MS)
    queue.queue('waiting')
    queue.setEnabled(false)
    vi.advanceTimersByTime(ANSWER_DEADLINE_MS * 2)
    expect(sent).toEqual([['sent']])
    expect(heard).toEqual([])
    receive({ results: [{ code: 'sent', ok: true }] })
    expect(heard).toEqual([[{ code: 'sent', status: 'IN_CIRCULATION', ok: true, message: 'Код в обороте' }]])
  })

  it('reads a missing list as empty and stops telling a removed listener', () => {
    const other: MarkCheckResult[][] = []
    const stop = queue.onResults((r) => other.push(r))
    queue.queue('a')
    receive({})
    stop()
    receive({ results: [{ code: 'a', ok: true }] })
    expect(other).toEqual([[]])
    expect(heard).toHaveLength(2)
  })
})

describe('reading a result', () => {
  it.each([
    ['IN_CIRCULATION', true, 'Код в обороте'],
    ['EMITTED', false, 'Код не введен в оборот'],
    ['APPLIED', false, 'Код нанесен, но не введен в оборот'],
    ['WITHDRAWN', false, 'Код уже выведен из оборота'],
    ['RETIRED', false, 'Код списан'],
    ['DISAGGREGATED', false, 'Код расформирован — сканируйте коды внутри упаковки'],
    ['UNKNOWN', false, 'Честный Знак не знает такой код'],
    ['NOT_CHECKED', true, 'Код не проверен'],
    ['REJECTED', false, 'Код нельзя отгружать'],
  ])('status %s alone gives ok %s and its own text', (status, ok, message) => {
    expect(normalizeMarkCheck({ code: 'c', status: status.toLowerCase() })).toEqual({
      code: 'c',
      status,
      ok,
      message,
    })
  })

  it.each([
    [
      'ok, introduced in lower case, empty message',
      { ok: true, status: ' introduced ', message: '' },
      'IN_CIRCULATION',
      true,
      'Код в обороте',
    ],
    [
      'ok without status keeps the message',
      { ok: true, message: ' всё хорошо ' },
      'IN_CIRCULATION',
      true,
      'всё хорошо',
    ],
    ['ok true wins over a failing status', { ok: true, status: 'RETIRED' }, 'RETIRED', true, 'Код списан'],
    [
      'not found in Russian, whatever the status',
      { ok: false, status: 'RETIRED', message: 'Ошибка: КИ не найден' },
      'UNKNOWN',
      false,
      'Честный Знак не знает такой код',
    ],
    [
      'Not Found in English',
      { ok: true, status: 'INTRODUCED', message: 'code NOT   FOUND' },
      'UNKNOWN',
      false,
      'Честный Знак не знает такой код',
    ],
    [
      'notfound run together',
      { ok: false, message: 'notfound' },
      'UNKNOWN',
      false,
      'Честный Знак не знает такой код',
    ],
    [
      'failed in circulation without message',
      { ok: false, status: 'IN_CIRCULATION' },
      'REJECTED',
      false,
      'Код нельзя отгружать',
    ],
    [
      'failed with a failing status keeps it',
      { ok: false, status: 'emitted', message: '' },
      'EMITTED',
      false,
      'Код не введен в оборот',
    ],
    [
      'failed with only a message',
      { ok: false, message: 'Владелец другой' },
      'REJECTED',
      false,
      'Владелец другой',
    ],
    [
      'failed with a status we do not know reads as none',
      { ok: false, status: 'STRANGE' },
      'UNKNOWN',
      false,
      'Честный Знак не знает такой код',
    ],
    ['failed with nothing', { ok: false }, 'UNKNOWN', false, 'Честный Знак не знает такой код'],
    [
      'no ok and an unknown status',
      { status: 'Strange' },
      'NOT_CHECKED',
      true,
      'Неизвестный статус: Strange',
    ],
    ['no ok and no status', { ok: 'yes' }, 'NOT_CHECKED', true, 'Неизвестный статус: '],
  ])('%s', (_name, raw, status, ok, message) => {
    expect(normalizeMarkCheck({ code: 'c', ...raw })).toEqual({ code: 'c', status, ok, message })
  })

  it('copies the title and owner only when given', () => {
    expect(
      normalizeMarkCheck({
        code: 'c',
        ok: true,
        statusTitle: ' В обороте ',
        ownerInn: '7700',
        ownedByUs: false,
      }),
    ).toMatchObject({ statusTitle: 'В обороте', ownerInn: '7700', ownedByUs: false })
    const bare = normalizeMarkCheck({ code: 'c', ok: true, statusTitle: ' ', ownerInn: '', ownedByUs: 'да' })
    expect(Object.keys(bare).sort()).toEqual(['code', 'message', 'ok', 'status'])
  })

  it('keeps words of megabytes at a message length', () => {
    const words = 'Код выведен из оборота. '.repeat(200_000)
    const result = normalizeMarkCheck({ code: 'c', ok: false, message: words, statusTitle: words })
    expect(result.message).toBe(`${words.slice(0, 999)}…`)
    expect(result.statusTitle).toBe(`${words.slice(0, 999)}…`)
    expect(normalizeMarkCheck({ code: 'c', status: 'Z'.repeat(1 << 20) }).message).toBe(
      `Неизвестный статус: ${'Z'.repeat(127)}…`,
    )
  })
})

describe('notes', () => {
  const result = (given: Partial<MarkCheckResult>): MarkCheckResult => ({
    code: 'c',
    status: 'IN_CIRCULATION',
    ok: true,
    message: '',
    ...given,
  })

  it.each([
    ['a failed code', { ok: false, status: 'RETIRED' as const }, null],
    ['not checked', { status: 'NOT_CHECKED' as const }, null],
    [
      'another ok status with its title',
      { status: 'RETIRED' as const, statusTitle: ' Списан ' },
      { level: 'warning', text: 'Честный Знак: Списан' },
    ],
    ['another ok status without a title', { status: 'EMITTED' as const }, null],
    [
      'owned by another with INN',
      { ownedByUs: false, ownerInn: '7700' },
      { level: 'warning', text: 'Честный Знак: марка в обороте, владелец другой (ИНН 7700)' },
    ],
    [
      'owned by another, INN unknown',
      { ownedByUs: false },
      { level: 'warning', text: 'Честный Знак: марка в обороте, владелец другой' },
    ],
    ['ours', { ownedByUs: true }, { level: 'info', text: 'Честный Знак: марка в обороте, владелец ваш' }],
    ['owner unknown', {}, { level: 'info', text: 'Честный Знак: марка в обороте' }],
  ])('%s', (_name, given, note) => {
    expect(markNotice(result(given))).toEqual(note)
  })

  it('sums up three of ours, prefers a warning, and keeps a single note as it is', () => {
    const ours = result({ ownedByUs: true })
    expect(markNoticeSummary([ours, ours, ours])).toEqual({
      level: 'info',
      text: 'Честный Знак: 3 марки в обороте',
    })
    expect(markNoticeSummary([ours, result({ ownedByUs: false, ownerInn: '1' }), ours])).toEqual({
      level: 'warning',
      text: 'Честный Знак: марка в обороте, владелец другой (ИНН 1)',
    })
    expect(markNoticeSummary([ours, result({ status: 'NOT_CHECKED' })])).toEqual(markNotice(ours))
    expect(markNoticeSummary([result({ status: 'NOT_CHECKED' })])).toBeNull()
    expect(failedMarks([ours, result({ ok: false, code: 'x' })]).map((r) => r.code)).toEqual(['x'])
  })
})
