import { enableAutoUnmount, mount } from '@vue/test-utils'
import { afterEach, describe, expect, it } from 'vitest'
import { nextTick } from 'vue'
import type { RefItem } from '../../app/admin/reference'
import MultiPick from './MultiPick.vue'

enableAutoUnmount(afterEach)

function itemsOf(count: number): RefItem[] {
  return Array.from({ length: count }, (_, i) => ({ id: `id-${i + 1}`, name: `Склад ${i + 1}` }))
}

function pick(props: { items: RefItem[]; modelValue: string[]; max?: number; disabled?: boolean }) {
  return mount(MultiPick, { props, attachTo: document.body })
}

const boxes = (w: ReturnType<typeof pick>) => w.findAll('[data-test="multi-pick-row"] input')
const emitted = (w: ReturnType<typeof pick>) => w.emitted('update:modelValue')?.map((e) => e[0])
const button = (w: ReturnType<typeof pick>, text: string) =>
  w.findAll('button').find((b) => b.text() === text)

describe('MultiPick', () => {
  it.each([
    [8, false],
    [9, true],
  ])('with %i items shows the search box: %s', (count, shown) => {
    expect(
      pick({ items: itemsOf(count), modelValue: [] })
        .find('input[type="search"]')
        .exists(),
    ).toBe(shown)
  })

  it('at the limit counts only existing ids, disables unchecked rows and removes just the orphans', async () => {
    const selected = ['id-1', 'id-2', 'id-3', 'gone', 'id-4', 'id-5', 'id-6']
    const w = pick({ items: itemsOf(7), modelValue: selected, max: 6 })
    await nextTick()
    expect(w.find('[data-test="multi-pick-count"]').text()).toBe('Выбрано: 6 из 6')
    const rows = boxes(w)
    expect(rows.length).toBeGreaterThan(0)
    for (const row of rows) {
      const el = row.element as HTMLInputElement
      expect(el.disabled).toBe(!el.checked)
    }
    expect(w.text()).toContain('Часть выбранного удалена в МоемСкладе.')
    await button(w, 'Убрать')!.trigger('click')
    expect(emitted(w)).toEqual([['id-1', 'id-2', 'id-3', 'id-4', 'id-5', 'id-6']])
  })

  it('checking appends, unchecking removes, clearing empties orphans included', async () => {
    const w = pick({ items: itemsOf(3), modelValue: ['gone', 'id-3'] })
    await nextTick()
    expect(w.find('[data-test="multi-pick-count"]').text()).toBe('Выбрано: 1')
    const byName = (name: string) => w.findAll('[data-test="multi-pick-row"]').find((r) => r.text() === name)!
    await byName('Склад 1').find('input').setValue(true)
    await byName('Склад 3').find('input').setValue(false)
    await button(w, 'Очистить')!.trigger('click')
    expect(emitted(w)).toEqual([['gone', 'id-3', 'id-1'], ['gone'], []])
  })

  it('searches by name and says when nothing matches; shows its empty text without items', async () => {
    const w = pick({ items: [...itemsOf(8), { id: 'x', name: 'Ёлочный' }], modelValue: [] })
    await w.find('input[type="search"]').setValue(' елоч')
    expect(w.findAll('[data-test="multi-pick-row"]').map((r) => r.text())).toEqual(['Ёлочный'])
    await w.find('input[type="search"]').setValue('нет')
    expect(w.text()).toContain('Ничего не нашли по запросу «нет».')
    expect(pick({ items: [], modelValue: [] }).text()).toContain('В МоемСкладе нет подходящих значений.')
  })

  it('disabled disables the boxes and both buttons', async () => {
    const w = pick({ items: itemsOf(2), modelValue: ['id-1', 'gone'], disabled: true })
    await nextTick()
    expect(boxes(w).every((b) => (b.element as HTMLInputElement).disabled)).toBe(true)
    expect(button(w, 'Очистить')!.attributes('disabled')).toBeDefined()
    expect(button(w, 'Убрать')!.attributes('disabled')).toBeDefined()
  })
})
