import { describe, expect, it } from 'vitest'
import { WrongQuantityError, readQuantity } from './quantities'

describe('quantities from the service', () => {
  it.each([
    ['a whole number', 5, 5],
    ['a fraction (weight goods)', 2.5, 2.5],
    ['nothing', 0, 0],
    ['an absent one', undefined, 0],
    ['a numeric text', ' 7 ', 7],
    ['the most a line holds', 1_000_000, 1_000_000],
  ])('takes %s', (_what, value, expected) => {
    expect(readQuantity(value, 'Товар')).toBe(expected)
  })

  it.each([
    ['a negative one', -5, '-5'],
    ['a huge one', 1e308, '1e+308'],
    ['just over the most', 1_000_000.5, '1000000.5'],
    ['Infinity', Infinity, 'Infinity'],
    ['NaN', NaN, 'не число'],
    ['null', null, 'пусто'],
    ['a word', 'много', '«много»'],
    ['a list', [1], 'не число'],
  ])('refuses %s and says which and why', (_what, value, shown) => {
    const read = () => readQuantity(value, 'Гвозди 100 мм')
    expect(read).toThrow(WrongQuantityError)
    expect(read).toThrow(
      `Сервис прислал неверное количество товара «Гвозди 100 мм»: ${shown} (бывает от 0 до 1 000 000). Документ не открыт, чтобы не собрать его неверно — сообщите администратору`,
    )
  })
})
