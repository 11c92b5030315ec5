import { describe, expect, it } from 'vitest'
import { initialRoleState, type RoleState } from '../documents/roles'
import { greetingText } from './greeting'
import { automaticPicker, type PickerMode } from './rolePicker'

describe('greeting', () => {
  it.each([
    [11, 'Иван Петров', 'Доброе утро, Иван!'],
    [12, 'Иван Петров', 'Добрый день, Иван!'],
    [17, '  Анна ', 'Добрый день, Анна!'],
    [18, null, 'Добрый вечер, Сборщик!'],
    [0, '', 'Доброе утро, Сборщик!'],
  ])('at %s h for %s', (hour, name, text) => {
    expect(greetingText(hour, name)).toBe(text)
  })
})

describe('role picker', () => {
  const roles: RoleState = { ...initialRoleState(), enabled: true }
  it.each<[Partial<RoleState>, PickerMode | null]>([
    [{ enabled: false }, null],
    [{}, 'select'],
    [{ isAdmin: true }, null],
    [{ roles: ['collector', 'checker'] }, 'active'],
    [{ roles: ['collector', 'checker'], activeRole: 'checker' }, null],
    [{ roles: ['collector'] }, null],
  ])('%o opens %s', (change, mode) => {
    expect(automaticPicker({ ...roles, ...change })).toBe(mode)
  })
})
