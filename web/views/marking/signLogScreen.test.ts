// The sign-log screen on a full store: entries that could not be saved are
// listed with the others, and the owner is told they are not saved.
import { enableAutoUnmount, mount } from '@vue/test-utils'
import { afterEach, beforeEach, expect, it, vi } from 'vitest'
import { listScreenGlobals } from '../../test-support/screenMount'
import { SmallStorage } from '../../test-support/smallStorage'
import { appendSignLog, clearSignLog } from '../../app/marking/signLog'
import SignLog from './SignLog.vue'

enableAutoUnmount(afterEach)

beforeEach(() => {
  vi.stubGlobal('localStorage', new SmallStorage(1000))
  vi.spyOn(console, 'warn').mockImplementation(() => {})
  clearSignLog()
})
afterEach(() => {
  clearSignLog()
  vi.unstubAllGlobals()
  vi.restoreAllMocks()
})

const open = () => mount(SignLog, { global: listScreenGlobals() })

it('shows the entries the store had no room for and says they are not saved', () => {
  localStorage.setItem('filler', 'x'.repeat(980))
  appendSignLog('auth', 'thumb-1')
  appendSignLog('document', 'thumb-2', 'УПД')
  const screen = open()
  expect(screen.findAll('[data-test="sign-log-row"]')).toHaveLength(2)
  expect(screen.get('[data-test="sign-log-unsaved"]').text()).toContain('Не сохранено записей: 2')
})

it('says nothing of the kind when every entry is saved', () => {
  appendSignLog('auth', 'thumb-1')
  const screen = open()
  expect(screen.findAll('[data-test="sign-log-row"]')).toHaveLength(1)
  expect(screen.find('[data-test="sign-log-unsaved"]').exists()).toBe(false)
})
