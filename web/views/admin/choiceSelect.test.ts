import { enableAutoUnmount, mount } from '@vue/test-utils'
import { afterEach, describe, expect, it } from 'vitest'
import type { ChoiceGroup } from '../../app/scenarios/editorChoices'
import ChoiceSelect from './ChoiceSelect.vue'

enableAutoUnmount(afterEach)

const states = (entity: 'demand' | 'customerorder', label: string): ChoiceGroup => ({
  entity,
  label,
  items: [
    { id: `${entity}-new`, name: 'Новый' },
    { id: `${entity}-checked`, name: 'Проверено' },
  ],
})

function options(groups: ChoiceGroup[]): string[] {
  const w = mount(ChoiceSelect, {
    props: { label: 'Статус', empty: 'Выберите статус', groups, modelValue: '' },
  })
  return w
    .findAll('optgroup option')
    .map((o) => `${o.element.parentElement?.getAttribute('label')}: ${o.text()}`)
}

describe('a status select', () => {
  it('names the kind of document in each option when several kinds share status names', () => {
    expect(options([states('demand', 'Отгрузка'), states('customerorder', 'Заказ покупателя')])).toEqual([
      'Отгрузка: Новый · Отгрузка',
      'Отгрузка: Проверено · Отгрузка',
      'Заказ покупателя: Новый · Заказ покупателя',
      'Заказ покупателя: Проверено · Заказ покупателя',
    ])
  })

  it('shows the bare names for one kind', () => {
    expect(options([states('demand', 'Отгрузка')])).toEqual(['Отгрузка: Новый', 'Отгрузка: Проверено'])
  })
})
