// The chips part: one chip per choice, the current one marked and pressed,
// each named for tests, and a press says which value was picked.
import { mount } from '@vue/test-utils'
import { describe, expect, it } from 'vitest'
import ChoiceChips from './ChoiceChips.vue'
import type { Chip } from './chips'

const sizes: Chip<number>[] = [
  { value: 0.9, label: 'Компакт', note: '90%' },
  { value: 1, label: 'Стандарт', note: '100%' },
]
const kinds: Chip<string>[] = [
  { value: 'today', label: 'Сегодня' },
  { value: 'week', label: 'Неделя' },
  { value: '', label: 'Все' },
]

describe('the chips part', () => {
  const cases: {
    name: string
    props: { choices: Chip<string | number>[]; current: string | number | null; name?: string }
    texts: string[]
    pressed: boolean[]
    tests: (string | undefined)[]
    marks: string[]
    press: number
    picked: string | number
  }[] = [
    {
      name: 'a named row of numbers with second lines',
      props: { choices: sizes, current: 1, name: 'scale' },
      texts: ['Компакт90%', 'Стандарт100%'],
      pressed: [false, true],
      tests: ['scale-0.9', 'scale-1'],
      marks: ['0.9', '1'],
      press: 0,
      picked: 0.9,
    },
    {
      name: 'an unnamed row whose empty value is a choice like the others',
      props: { choices: kinds, current: '' },
      texts: ['Сегодня', 'Неделя', 'Все'],
      pressed: [false, false, true],
      tests: [undefined, undefined, undefined],
      marks: ['today', 'week', ''],
      press: 1,
      picked: 'week',
    },
    {
      name: 'a row where nothing is picked yet',
      props: { choices: kinds, current: null, name: 'period' },
      texts: ['Сегодня', 'Неделя', 'Все'],
      pressed: [false, false, false],
      tests: ['period-today', 'period-week', 'period-'],
      marks: ['today', 'week', ''],
      press: 2,
      picked: '',
    },
  ]

  it.each(cases)('$name', async (c) => {
    const wrapper = mount(ChoiceChips, { props: c.props })
    const chips = wrapper.findAll('button')
    expect(chips.map((b) => b.text().replaceAll(/\s/g, ''))).toEqual(c.texts)
    expect(chips.map((b) => b.attributes('aria-pressed') === 'true')).toEqual(c.pressed)
    expect(chips.map((b) => b.classes('vn-choice--active'))).toEqual(c.pressed)
    expect(chips.map((b) => b.attributes('data-test'))).toEqual(c.tests)
    expect(chips.map((b) => b.attributes('data-choice'))).toEqual(c.marks)
    await chips[c.press]!.trigger('click')
    expect(wrapper.emitted('choose')).toEqual([[c.picked]])
  })
})
