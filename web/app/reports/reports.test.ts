// The rules the report screens share: periods, formats, and how answers read.
import { describe, expect, it } from 'vitest'
import { RefusalError } from '../realtime'
import { ReportAnswerError, reportErrorText } from './errors'
import {
  formatClock,
  formatCount,
  formatDay,
  formatDecimal,
  formatHours,
  formatMoment,
  formatSeconds,
  readMoment,
} from './formats'
import { parseDay, reportPeriodError, reportPeriodRange, reportPeriodText, type PeriodKind } from './period'
import { documentPeople, readWorkLogPage, readWorkLogRows } from './workLog'

const day = (text: string) => parseDay(text)!
const refusal = (code: string, message = '') => new RefusalError(code, { code, message })

describe('periods', () => {
  it.each<[string, PeriodKind, string, string]>([
    ['a Sunday: the Monday six days earlier', 'week', '2025-06-15', '2025-06-09'],
    ['a Monday: that day alone', 'week', '2025-06-16', '2025-06-16'],
    ['a week across the new year', 'week', '2025-01-02', '2024-12-30'],
    ['a month from its first day', 'month', '2024-02-29', '2024-02-01'],
    ['today', 'today', '2024-02-29', '2024-02-29'],
    ['custom without a pair: today', 'custom', '2024-03-05', '2024-03-05'],
  ])('%s', (_, kind, today, from) => {
    expect(reportPeriodRange(kind, day(today))).toEqual({ from, to: today })
  })

  it('custom keeps the given pair', () => {
    const pair = { from: '2024-01-01', to: '2024-01-31' }
    expect(reportPeriodRange('custom', day('2025-01-01'), pair)).toEqual(pair)
  })

  it.each<[string, string, string, string | null]>([
    ['29 February of a leap year', '2024-02-29', '2024-02-29', null],
    ['29 February of another year', '2023-02-29', '2023-03-01', 'Укажите даты периода полностью.'],
    ['30 February', '2024-02-30', '2024-03-01', 'Укажите даты периода полностью.'],
    ['a one-digit month', '2024-3-01', '2024-03-02', 'Укажите даты периода полностью.'],
    ['an empty day', '', '2024-03-02', 'Укажите даты периода полностью.'],
    ['366 days', '2024-01-01', '2024-12-31', null],
    ['367 days', '2024-01-01', '2025-01-01', 'Период слишком длинный: не больше года.'],
    ['366 days across a clock change', '2024-10-01', '2025-10-01', null],
    ['from after to', '2024-05-02', '2024-05-01', 'Начало периода позже его конца.'],
  ])('%s', (_, from, to, error) => {
    expect(reportPeriodError({ from, to })).toBe(error)
  })

  it.each([
    ['2024-02-29', '2024-02-29', '29.02.2024'],
    ['2024-02-01', '2024-02-29', '01.02.2024 – 29.02.2024'],
    ['2024-02-30', '2024-03-01', '2024-02-30 – 01.03.2024'],
  ])('%s to %s reads %s', (from, to, text) => {
    expect(reportPeriodText({ from, to })).toBe(text)
  })
})

describe('formats', () => {
  it.each<[unknown, string]>([
    [59, '59 с'],
    [60, '1 мин'],
    [90, '2 мин'],
    [3599, '1 ч'],
    [3600, '1 ч'],
    [3660, '1 ч 01 мин'],
    [5400, '1 ч 30 мин'],
    [0, '0 с'],
    [-1, '—'],
    [Number.NaN, '—'],
    [undefined, '—'],
  ])('formatSeconds(%j) is %s', (value, text) => {
    expect(formatSeconds(value)).toBe(text)
  })

  it.each<[unknown, string]>([
    [0.5, '30 мин'],
    [8, '8 ч'],
    [7.75, '7 ч 45 мин'],
    [7.5 + 8.25, '15 ч 45 мин'],
    [0, '0 мин'],
    [-0.5, '—'],
    [Infinity, '—'],
  ])('formatHours(%j) is %s', (value, text) => {
    expect(formatHours(value)).toBe(text)
  })

  it.each<[unknown, string]>([
    [1234567, '1 234 567'],
    [999, '999'],
    [1000.4, '1 000'],
    [-1234, '-1 234'],
    ['12', '—'],
  ])('formatCount(%j) is %s', (value, text) => {
    expect(formatCount(value)).toBe(text)
  })

  it.each<[unknown, string]>([
    [2.25, '2,3'],
    [3, '3'],
    [0.04, '0'],
    [null, '—'],
  ])('formatDecimal(%j) is %s', (value, text) => {
    expect(formatDecimal(value)).toBe(text)
  })

  it('reads moments as seconds, milliseconds, clock times and dates', () => {
    const at = new Date(2025, 4, 6, 7, 8).getTime()
    expect(formatMoment(at / 1000)).toBe('06.05.2025 07:08')
    expect(formatMoment(at)).toBe('06.05.2025 07:08')
    expect(formatMoment(' 9:05 ')).toBe('09:05')
    expect(formatMoment('23:59:59')).toBe('23:59')
    expect(formatMoment(new Date(at).toISOString())).toBe('06.05.2025 07:08')
    expect(formatClock(new Date(at).toISOString())).toBe('07:08')
    for (const nothing of ['', '  ', 'вчера', 0, -5, null, {}]) expect(readMoment(nothing)).toBeNull()
    expect(formatClock('24:00')).toBe('—')
  })

  it('writes a day with its weekday', () => {
    expect(formatDay('2025-06-15')).toBe('15.06 вс')
    expect(formatDay('2025-06-16')).toBe('16.06 пн')
    expect(formatDay('2025-02-30')).toBe('2025-02-30')
  })
})

describe('work-log answers', () => {
  it('drops rows without an employee and reads missing numbers as 0', () => {
    const rows = readWorkLogRows({
      rows: [{ employeeName: 'без id', documents: 3 }, { employeeId: 'w1', documents: '3', units: 5 }, 'x'],
    })
    expect(rows).toEqual([
      {
        employeeId: 'w1',
        employeeName: '',
        role: '',
        documents: 0,
        positions: 0,
        units: 5,
        avgDocSeconds: 0,
        scansPerMinute: 0,
        shortfalls: 0,
        discrepancies: 0,
      },
    ])
  })

  it('keeps keys unique within an answer and against pages already loaded', () => {
    const items = [
      { msType: 't', documentId: 'id' },
      { msType: 't', documentId: 'id' },
      { msType: 't', documentId: '' },
      { msType: 't', documentId: 'id' },
    ]
    expect(readWorkLogPage({ items }, 0).items.map((d) => d.key)).toEqual(['t:id', 't:id#1', 't:id#2'])
    expect(readWorkLogPage({ items: [items[0]] }, 3, new Set(['t:id'])).items[0]!.key).toBe('t:id#1')
  })

  it('counts the total from the offset when the service names none', () => {
    expect(readWorkLogPage({ items: [{ documentId: 'a' }] }, 50).total).toBe(51)
    expect(readWorkLogPage({ items: [], total: 7 }, 0).total).toBe(7)
  })

  it.each<[Record<string, unknown>, string]>([
    [{}, 'Еще не собран'],
    [{ collector: ' Иван ' }, 'Собрал: Иван'],
    [{ checker: { name: 'Ольга' } }, 'Проверил: Ольга'],
    [{ collector: { name: 'Иван' }, checker: 'Ольга' }, 'Собрал: Иван · Проверил: Ольга'],
  ])('the people line of %j', (fields, text) => {
    const [document] = readWorkLogPage({ items: [{ documentId: 'd', ...fields }] }, 0).items
    expect(documentPeople(document!)).toBe(text)
  })
})

describe('report errors', () => {
  const NO_ANSWER =
    'Нет ответа. Проверьте связь. Если она есть — сервер еще не обновлен, и отчет появится после его обновления.'
  it.each<[string, unknown, string]>([
    ['a time-out', new Error('timeout'), NO_ANSWER],
    ['forbidden', refusal('forbidden', 'нельзя'), 'Отчеты доступны только администратору.'],
    ['invalid with a message', refusal('invalid', 'Дата не та'), 'Дата не та'],
    ['invalid without one', refusal('invalid'), 'Сервер не принял введенное. Проверьте даты и поля.'],
    ['another refusal', refusal('busy', 'Занято'), 'Занято'],
    ['another without a message', refusal('busy'), 'Не удалось получить данные. Попробуйте еще раз.'],
    ['the page’s own finding', new ReportAnswerError('свой текст'), 'свой текст'],
  ])('%s', (_, error, text) => {
    expect(reportErrorText(error)).toBe(text)
  })
})
