// The manual code field: Enter or the arrow hands over the trimmed code and
// empties the field; nothing but spaces hands over nothing. It has the focus
// as soon as it appears, and its attributes are the field's.
import { mount } from '@vue/test-utils'
import { afterEach, describe, expect, it } from 'vitest'
import ManualCodeField from './ManualCodeField.vue'

afterEach(() => {
  document.body.innerHTML = ''
})

describe('the manual code field', () => {
  const cases: { name: string; typed: string; by: 'enter' | 'arrow'; codes: string[] }[] = [
    {
      name: 'Enter hands over the code without its spaces',
      typed: '  4600000000017 ',
      by: 'enter',
      codes: ['4600000000017'],
    },
    { name: 'the arrow does the same', typed: '4600000000017', by: 'arrow', codes: ['4600000000017'] },
    { name: 'spaces alone are no code', typed: '   ', by: 'enter', codes: [] },
  ]

  it.each(cases)('$name', async (c) => {
    const wrapper = mount(ManualCodeField, {
      attachTo: document.body,
      props: { placeholder: 'Введите штрихкод...' },
      attrs: { 'data-test': 'manual-field' },
    })
    const field = wrapper.find<HTMLInputElement>('[data-test="manual-field"]')
    expect(document.activeElement).toBe(field.element)
    expect(field.attributes('placeholder')).toBe('Введите штрихкод...')
    await field.setValue(c.typed)
    if (c.by === 'enter') await field.trigger('keydown', { key: 'Enter' })
    else await wrapper.find('button').trigger('click')
    expect((wrapper.emitted('code') ?? []).map(([code]) => code)).toEqual(c.codes)
    expect(field.element.value).toBe('')
    wrapper.unmount()
  })
})
