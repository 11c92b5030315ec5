import { describe, expect, it } from 'vitest'
import { refusalFromReply, timeoutError } from '../realtime/errors'
import { appSettingsErrorText, settingsErrorText } from './appSettings'
import { orphanIds, refDisplayName, refItemsOfTypes, searchRefItems, type RefItem } from './reference'

const items: RefItem[] = [
  { id: 'a', name: ' Ёлки ' },
  { id: 'b', name: 'Кружки', pathName: ' Посуда/Кружки ' },
  { id: 'c', name: '  ', type: 'text' },
  { id: 'd', name: 'Флаг', type: 'boolean' },
]

describe('reference helpers', () => {
  it.each([
    ['a', 'Ёлки'],
    ['b', 'Посуда/Кружки'],
    ['c', 'Без названия'],
  ])('item %s is shown as %s', (id, name) => {
    expect(refDisplayName(items.find((i) => i.id === id)!)).toBe(name)
  })

  it.each([
    ['', ['a', 'b', 'c', 'd']],
    ['  ', ['a', 'b', 'c', 'd']],
    ['елк', ['a']],
    [' ЁЛКИ ', ['a']],
    ['посуда/', ['b']],
    ['назван', ['c']],
    ['нет такого', []],
  ])('search %j finds %j', (query, ids) => {
    expect(searchRefItems(items, query).map((i) => i.id)).toEqual(ids)
  })

  it('picks the fields of the given value types', () => {
    expect(refItemsOfTypes(items, ['boolean', 'text', 'string']).map((i) => i.id)).toEqual(['c', 'd'])
  })

  it.each([
    [['a', 'x', 'b', 'y'], items, ['x', 'y']],
    [['x'], [], ['x']],
    [['x'], undefined, []],
  ])('orphans of %j', (selected, among, orphans) => {
    expect(orphanIds(selected, among)).toEqual(orphans)
  })
})

const refusal = (code: string, message = '') => refusalFromReply({ errorCode: code, error: code, message })!

describe('failure texts', () => {
  it.each([
    ['ms-not-connected', 'МойСклад не подключен — справочники недоступны.'],
    ['ms-rate-limited', 'МойСклад просит подождать: слишком много обращений. Повторите через минуту.'],
    ['forbidden', 'Менять настройки аккаунта может только администратор.'],
    ['own-document', 'Этот заказ собирали вы — проверить его должен другой сотрудник.'],
  ])('a refusal %s reads %s', (code, text) => {
    expect(appSettingsErrorText(refusal(code))).toBe(text)
  })

  it.each([
    ['a refusal', refusal('forbidden', 'Нельзя'), 'Нельзя'],
    [
      'a time-out',
      timeoutError(),
      'Нет ответа. Проверьте связь. Если она есть — сервер еще не обновлен, и эта настройка появится после его обновления.',
    ],
    [
      'a local failure',
      new TypeError('x'),
      'Нет ответа. Проверьте связь. Если она есть — сервер еще не обновлен, и эта настройка появится после его обновления.',
    ],
  ])('settingsErrorText of %s', (_what, error, text) => {
    expect(settingsErrorText(error)).toBe(text)
  })
})
