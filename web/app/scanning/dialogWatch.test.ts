import { mount } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'
import { afterEach, beforeEach, expect, it, vi } from 'vitest'
import { nextTick } from 'vue'
import { useSettingsStore } from '../settings/settingsStore'
import ScannerInput from './ScannerInput.vue'

beforeEach(() => {
  vi.useFakeTimers()
  vi.spyOn(console, 'log').mockImplementation(() => {})
})
afterEach(() => {
  document.body.innerHTML = ''
  vi.useRealTimers()
  vi.restoreAllMocks()
})

it.each([
  ['a dialog that asks holds the scanner (it refuses the code itself)', {}, []],
  ['a dialog that only shows does not, and keeps the focus', { 'data-shows-only': '' }, ['46000017']],
])('%s', async (_name, attributes, expected) => {
  const pinia = createPinia()
  setActivePinia(pinia)
  useSettingsStore().work.scannerMode = 'wedge'
  const input = mount(ScannerInput, { attachTo: document.body, global: { plugins: [pinia] } })
  const dialog = document.body.appendChild(document.createElement('div'))
  dialog.setAttribute('role', 'dialog')
  for (const [name, value] of Object.entries(attributes)) dialog.setAttribute(name, value)
  dialog.tabIndex = -1
  dialog.focus()
  await nextTick()
  for (const key of [...'46000017', 'Enter']) {
    dialog.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true }))
    await nextTick()
  }
  await vi.advanceTimersByTimeAsync(1000)
  expect((input.emitted('scan') ?? []).map(([code]) => code)).toEqual(expected)
  expect(document.activeElement).toBe(dialog)
  input.unmount()
})
