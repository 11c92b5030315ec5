// The timesheet's rows and correction form, and the report links' rules.
import { describe, expect, it } from 'vitest'
import { RefusalError } from '../realtime'
import {
  daysAreValid,
  hasRoom,
  importDataFormula,
  linkCreatePayload,
  linkSubtitle,
  linkTitle,
  readCreatedReportLink,
  readReportLinkList,
  reportLinkAddress,
  reportLinkErrorText,
} from './reportLinks'
import {
  breaksText,
  readShiftRows,
  shiftEditErrors,
  shiftEditPayload,
  shiftFormFromRow,
  totalHours,
  typedShiftTime,
  type ShiftEdit,
} from './timesheet'

const form = (change: Partial<ShiftEdit> = {}): ShiftEdit => ({
  employeeId: 'w1',
  date: '2025-03-03',
  start: '09:00',
  end: '18:00',
  note: '',
  ...change,
})

describe('timesheet rows', () => {
  it('reads a day shift with its break, and drops rows without employee or day', () => {
    const [row, ...rest] = readShiftRows({
      rows: [
        {
          employeeId: 'w1',
          employeeName: 'Иван',
          date: '2025-03-03',
          start: '09:00',
          end: '18:00',
          hours: 8,
          breaks: [{ from: '13:00', to: '14:00' }, 'x'],
          corrected: 'yes',
        },
        { employeeName: 'без id', date: '2025-03-03' },
        { employeeId: 'w2', date: 20250303 },
      ],
    })
    expect(rest).toEqual([])
    expect(row).toMatchObject({ key: 'w1|2025-03-03', hours: 8, corrected: false, note: '' })
    expect(breaksText(row!.breaks)).toBe('13:00–14:00')
    expect(breaksText([])).toBe('без перерывов')
    expect(shiftFormFromRow(row!)).toEqual(form())
  })

  it('opens a shift without a start with an empty start', () => {
    const [row] = readShiftRows({
      rows: [{ employeeId: 'w1', date: '2025-03-03', end: '18:00', note: 'врач' }],
    })
    expect(shiftFormFromRow(row!)).toEqual(form({ start: '', note: 'врач' }))
  })

  it('sums the hours of the rows', () => {
    const rows = readShiftRows({
      rows: [
        { employeeId: 'a', date: '2025-03-03', hours: 7.5 },
        { employeeId: 'b', date: '2025-03-03', hours: 8.25 },
      ],
    })
    expect(totalHours(rows)).toBe(15.75)
  })
})

describe('a shift correction', () => {
  it.each<[string, Partial<ShiftEdit>, string[]]>([
    ['a day shift', {}, []],
    ['a start written 9:05', { start: '9:05' }, []],
    ['a one-digit minute', { start: '9:5' }, ['Начало смены: введите время в виде 09:00.']],
    ['seconds', { end: '18:00:00' }, ['Конец смены: введите время в виде 18:00.']],
    [
      'the end equal to the start',
      { end: '09:00' },
      ['Конец смены должен быть позже начала в пределах одного дня.'],
    ],
    [
      'a night shift',
      { start: '22:00', end: '06:00' },
      ['Конец смены должен быть позже начала в пределах одного дня.'],
    ],
    ['200 characters of note', { note: ` ${'я'.repeat(200)} ` }, []],
    ['201 characters of note', { note: 'я'.repeat(201) }, ['Примечание не длиннее 200 знаков.']],
    [
      'everything missing',
      { employeeId: '', date: '2025-02-30', start: '', end: '' },
      [
        'Не выбран сотрудник.',
        'Не указан день.',
        'Начало смены: введите время в виде 09:00.',
        'Конец смены: введите время в виде 18:00.',
      ],
    ],
  ])('%s', (_, change, errors) => {
    expect(shiftEditErrors(form(change))).toEqual(errors)
  })

  it.each([
    // Each text is what the field holds after the key typed last.
    ['19', '19'],
    ['190', '19:0'],
    ['19:00', '19:00'],
    ['1900', '19:00'],
    ['905', '9:05'],
    ['0905', '09:05'],
    ['9:05', '9:05'],
    ['19.00', '19:00'],
    ['19:001', '19:00'],
    ['abc', ''],
  ])('a shift time typed as %s shows as %s', (typed, shown) => {
    expect(typedShiftTime(typed)).toBe(shown)
  })

  it('sends times with two-digit hours and the note trimmed', () => {
    expect(shiftEditPayload(form({ start: ' 9:05 ', end: 'x ', note: ' опоздал ' }))).toEqual(
      form({ start: '09:05', end: 'x', note: 'опоздал' }),
    )
  })
})

describe('report links', () => {
  it.each<[number, boolean]>([
    [0, false],
    [1, true],
    [366, true],
    [367, false],
    [2.5, false],
  ])('%d days are valid: %s', (days, valid) => {
    expect(daysAreValid(days)).toBe(valid)
  })

  it('sends a long name cut to 64 characters and no blank name', () => {
    const name = ` ${'a'.repeat(70)} `
    expect(linkCreatePayload({ report: 'workLog', days: 7, format: 'xlsx', name })).toEqual({
      report: 'workLog',
      days: 7,
      format: 'xlsx',
      name: 'a'.repeat(64),
    })
    expect(
      linkCreatePayload({ report: 'timesheet', days: 30, format: 'csv', name: '   ' }),
    ).not.toHaveProperty('name')
  })

  it.each([
    [
      'a full url',
      { url: 'https://s.example/r/1', path: '/r/1' },
      'https://x',
      'https://s.example/r/1',
      true,
    ],
    [
      'a path on the server base',
      { path: '/report/abc' },
      'https://s.example//',
      'https://s.example/report/abc',
      true,
    ],
    ['a path without a web base', { path: '/report/abc' }, 'app://localhost', '/report/abc', false],
  ])('the address of %s', (_, answer, base, address, full) => {
    expect(reportLinkAddress(readCreatedReportLink(answer), base)).toEqual({ address, full })
  })

  it('refuses a created link without any address, and reads built unless exactly false', () => {
    expect(() => readCreatedReportLink({ id: '1', token: 't' })).toThrow()
    expect(readCreatedReportLink({ path: '/p', built: 0 }).built).toBe(true)
    expect(readCreatedReportLink({ path: '/p', built: false }).built).toBe(false)
  })

  it('doubles the quotes of an address in the formula', () => {
    expect(importDataFormula('https://s/r?a="b"')).toBe('=IMPORTDATA("https://s/r?a=""b""")')
  })

  it('reads the list and titles its links', () => {
    const list = readReportLinkList({
      limit: 3.7,
      links: [
        { id: 'a', name: '  Премии ', report: 'workLog', days: 21, format: 'csv', state: 'ok' },
        { id: 'b', report: 'timesheet', days: 22.9, state: 'odd' },
        { id: 'c', report: 'other', days: -1 },
        { name: 'без id' },
      ],
    })
    expect(list.limit).toBe(3)
    expect(list.links.map((l) => [linkTitle(l), linkSubtitle(l), l.state])).toEqual([
      ['Премии', 'Выработка по сотрудникам, за последние 21 день, Google Таблицы', 'ok'],
      ['Табель', 'Табель, за последние 22 дня, Excel', 'pending'],
      ['Отчет', 'Отчет, за последние 7 дней, Excel', 'pending'],
    ])
    expect(hasRoom(list)).toBe(false)
    expect(hasRoom({ ...list, limit: 0 })).toBe(true)
  })

  it.each<[unknown, string]>([
    [new Error('timeout'), 'Сервер не ответил. Проверьте связь и попробуйте еще раз.'],
    [
      new RefusalError('x', { code: 'forbidden', message: 'm' }),
      'Ссылки на отчеты может создавать только администратор.',
    ],
    [
      new RefusalError('x', { code: 'limit-exceeded', message: '' }),
      'Достигнуто предельное число ссылок. Отзовите ненужную и создайте новую.',
    ],
    [new RefusalError('x', { code: 'not-found', message: '' }), 'Такой ссылки уже нет. Обновите список.'],
    [
      new RefusalError('x', { code: 'invalid', message: '' }),
      'Сервер не принял введенное. Проверьте период и название.',
    ],
    [
      new RefusalError('x', { code: 'other', message: '' }),
      'Не удалось выполнить действие. Попробуйте еще раз.',
    ],
  ])('error %#', (error, text) => {
    expect(reportLinkErrorText(error)).toBe(text)
  })
})
