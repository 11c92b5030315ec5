import { describe, expect, it } from 'vitest'
import { exitTexts } from './exitTexts'

describe('the menu exit dialog', () => {
  it.each([
    [false, null, 'Завершить смену?', 'Текущий сборщик будет выведен из системы.'],
    [false, 'collector', 'Завершить смену?', 'Текущий сборщик будет выведен из системы.'],
    [false, 'checker', 'Завершить смену?', 'Текущий контролер будет выведен из системы.'],
    [true, 'checker', 'Выйти из демо-режима?', 'Демо-данные и все изменения в них не сохранятся.'],
  ])('demo %s, role %s: %s', (demo, role, title, first) => {
    const texts = exitTexts(demo, role)
    expect(texts.title).toBe(title)
    expect(texts.lines[0]).toBe(first)
    expect(texts.lines.join(' ')).not.toContain(demo || role === 'checker' ? 'сборщик' : 'контролер')
  })
})
