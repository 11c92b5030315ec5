// The loading part shows one of three things: the loading line, the failure
// with "Повторить", or the content; a press on "Повторить" asks for a retry.
import { mount } from '@vue/test-utils'
import { describe, expect, it } from 'vitest'
import { h } from 'vue'
import LoadingState from './LoadingState.vue'

describe('the loading part', () => {
  const cases: {
    name: string
    loading: boolean
    error: string | null
    shown: { test: string; text: string }[]
    retry: boolean
  }[] = [
    {
      name: 'while it loads, the loading line alone, even over an old failure',
      loading: true,
      error: 'Нет связи',
      shown: [{ test: 'load-loading', text: 'Загружаем настройки…' }],
      retry: false,
    },
    {
      name: 'a failure, with a way to ask again',
      loading: false,
      error: 'Нет связи',
      shown: [{ test: 'load-error', text: 'Нет связи' }],
      retry: true,
    },
    {
      name: 'loaded: the content as it is',
      loading: false,
      error: null,
      shown: [{ test: 'content', text: 'Настройки' }],
      retry: false,
    },
    {
      name: 'an empty failure text counts as none',
      loading: false,
      error: '',
      shown: [{ test: 'content', text: 'Настройки' }],
      retry: false,
    },
  ]

  it.each(cases)('$name', async (c) => {
    const wrapper = mount(LoadingState, {
      props: { loading: c.loading, error: c.error, loadingText: 'Загружаем настройки…', name: 'load' },
      slots: { default: () => h('p', { 'data-test': 'content' }, 'Настройки') },
    })
    const shown = wrapper
      .findAll('[data-test]')
      .map((e) => ({ test: e.attributes('data-test')!, text: e.text() }))
    expect(shown).toEqual(c.shown)
    const button = wrapper.find('button')
    expect(button.exists()).toBe(c.retry)
    if (!c.retry) return
    expect(button.text()).toBe('Повторить')
    await button.trigger('click')
    await button.trigger('click')
    expect(wrapper.emitted('retry')).toHaveLength(2)
  })
})
