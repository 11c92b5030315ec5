// Reading the service's device sessions, employees and issued codes, and
// the devices screen's texts.
import { describe, expect, it } from 'vitest'
import { readDeviceSessions, readIssuedPin, readPinEmployees } from './deviceRows'
import {
  lastExchangeText,
  pinTimeLeftText,
  searchPinEmployees,
  sessionExtras,
  sessionTitle,
} from './deviceTexts'

describe('device sessions', () => {
  it.each([
    ['a positive number', { lastExchangeAt: 1700000000 }, 1700000000],
    ['numeric text', { lastExchangeAt: ' 1700000100 ' }, 1700000100],
    ['zero falls back to createdAt', { lastExchangeAt: 0, createdAt: 1600000000 }, 1600000000],
    [
      'text that is not a number falls back',
      { lastExchangeAt: 'вчера', createdAt: '1600000001' },
      1600000001,
    ],
    ['a negative createdAt gives no data', { lastExchangeAt: null, createdAt: -5 }, 0],
    ['nothing gives no data', {}, 0],
  ])('reads the last exchange from %s', (_, fields, expected) => {
    expect(readDeviceSessions([{ jti: 'j', ...fields }])[0]!.lastExchangeAt).toBe(expected)
  })

  it('drops rows without a token id, reads the rest and sorts newest first', () => {
    const rows = readDeviceSessions([
      { jti: '  ', name: 'пустой' },
      { name: 'без jti', lastExchangeAt: 5 },
      'не запись',
      {
        jti: ' a ',
        userId: ' u1 ',
        model: ' Urovo DT50 ',
        createdAt: 100,
        printers: [{}, {}],
        crypto: { granted: 'true' },
      },
      {
        jti: 'b',
        name: ' Склад ',
        model: 'ПК',
        lastExchangeAt: 200,
        printers: 'два',
        crypto: { granted: true },
      },
    ])
    expect(rows).toEqual([
      { jti: 'b', userId: '', lastExchangeAt: 200, name: 'Склад', printers: 0, signing: true },
      { jti: 'a', userId: 'u1', lastExchangeAt: 100, name: 'Urovo DT50', printers: 2, signing: false },
    ])
    expect(readDeviceSessions({ items: [] })).toEqual([])
  })

  it('titles a nameless session by its position and joins the extras', () => {
    expect(sessionTitle({ name: '' }, 3)).toBe('Устройство 3')
    expect(sessionTitle({ name: 'Терминал' }, 3)).toBe('Терминал')
    expect(sessionExtras({ printers: 2, signing: true })).toBe(
      'принтеров: 2, подпись Честного Знака разрешена',
    )
    expect(sessionExtras({ printers: 0, signing: false })).toBe('')
  })
})

describe('last exchange text', () => {
  const now = 1_000_000_000_000
  const ago = (seconds: number) => now / 1000 - seconds
  it.each([
    [299, 'сейчас'],
    [300, 'сейчас'],
    [301, '5 минут назад'],
    [21 * 60, '21 минуту назад'],
    [22 * 60, '22 минуты назад'],
    [11 * 60, '11 минут назад'],
    [25 * 60, '25 минут назад'],
    [3599, '59 минут назад'],
    [3600, '1 час назад'],
    [3 * 3600 + 59, '3 часа назад'],
    [86400, '1 день назад'],
    [2 * 86400, '2 дня назад'],
    [604799, '6 дней назад'],
    [604800, 'давно'],
    [-60, 'сейчас'],
  ])('%i s ago reads "%s"', (seconds, text) => {
    expect(lastExchangeText(ago(seconds), now, false)).toBe(text)
  })

  it('says when there is no time and when the session was revoked', () => {
    expect(lastExchangeText(0, now, false)).toBe('нет данных')
    expect(lastExchangeText(ago(10), now, true)).toBe('отозвано')
  })
})

describe('issued codes', () => {
  it.each([
    [
      { pin: ' 1234-5678 ', expiresIn: 120, employeeId: 'e2' },
      { pin: '1234-5678', employeeId: 'e2', ttlSec: 120 },
    ],
    [{ pin: '1234-5678' }, { pin: '1234-5678', employeeId: 'e1', ttlSec: 300 }],
    [
      { pin: '1234-5678', expiresIn: -1 },
      { pin: '1234-5678', employeeId: 'e1', ttlSec: 300 },
    ],
  ])('reads %j', (answer, expected) => {
    expect(readIssuedPin(answer, 'e1', 42)).toEqual({ ...expected, issuedAt: 42 })
  })

  it('counts an answer without a code as none', () => {
    expect(readIssuedPin({ pin: '  ', expiresIn: 300 }, 'e1', 0)).toBeNull()
    expect(readIssuedPin({}, 'e1', 0)).toBeNull()
  })

  it.each([
    [0, 'Действует еще 5:00'],
    [1000, 'Действует еще 4:59'],
    [1500, 'Действует еще 4:59'],
    [291_000, 'Действует еще 0:09'],
    [300_000, 'Срок истек. Выдайте новый код'],
    [400_000, 'Срок истек. Выдайте новый код'],
  ])('counts down: %i ms after issuing reads "%s"', (elapsed, text) => {
    expect(pinTimeLeftText({ issuedAt: 5000, ttlSec: 300 }, 5000 + elapsed)).toBe(text)
  })
})

describe('employees for a code', () => {
  const employees = readPinEmployees([
    { id: 'e1', fullName: 'Иван Петров', name: 'ivan', uid: 'ivan.p', phone: '+7 (900) 123-45-67' },
    { id: 'e2', name: 'Ольга Смирнова', email: 'olga@example.ru', phone: '79007654321' },
    { id: 'e3', uid: 'sklad3' },
    { id: ' ', fullName: 'Без id' },
  ])

  it('reads the name, login and phone, dropping rows without an id', () => {
    expect(employees).toEqual([
      { id: 'e1', name: 'Иван Петров', login: 'ivan.p', phone: '+7 (900) 123-45-67' },
      { id: 'e2', name: 'Ольга Смирнова', login: 'olga@example.ru', phone: '79007654321' },
      { id: 'e3', name: 'sklad3', login: 'sklad3', phone: '' },
    ])
  })

  it.each([
    ['', ['e1', 'e2', 'e3']],
    ['   ', ['e1', 'e2', 'e3']],
    ['ОВ', ['e1', 'e2']],
    ['+7 900 123', ['e1']],
    ['4567', ['e1']],
    ['olga@', ['e2']],
    ['SKLAD', ['e3']],
    ['Петрова', []],
  ])('query "%s" finds %j', (query, ids) => {
    expect(searchPinEmployees(employees, query).map((e) => e.id)).toEqual(ids)
  })
})
