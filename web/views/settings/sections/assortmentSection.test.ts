// The assortment section when the search is not allowed: the service's note
// in the error style, or, without one, where the search is switched on.
import { mount } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, it } from 'vitest'
import { applyCapabilities, forgetCapabilities } from '../../../app/auth/capabilities'
import AssortmentSection from './AssortmentSection.vue'

beforeEach(() => setActivePinia(createPinia()))
afterEach(() => forgetCapabilities())

describe('the assortment section without the search', () => {
  it.each<[string, Record<string, unknown>, string, boolean]>([
    ['no note', { assortmentSearch: false }, 'Поиск по номенклатуре для этого аккаунта выключен', false],
    [
      'a blank note',
      { assortmentSearchNote: '  ' },
      'Поиск по номенклатуре для этого аккаунта выключен',
      false,
    ],
    ['the service note', { assortmentSearchNote: 'Тариф без поиска' }, 'Тариф без поиска', true],
  ])('%s', (_case, features, text, error) => {
    applyCapabilities({ features })
    const line = mount(AssortmentSection).get('[data-test=assortment-status]')
    expect(line.text()).toContain(text)
    expect(line.classes('vn-result--error')).toBe(error)
  })
})
