// The dialog part has the keyboard while it is open: the focus is inside it,
// Enter presses its default button, Esc cancels where it can, and no key
// reaches the screen behind; the camera's overlay leaves the keys to the page.
import { mount, type VueWrapper } from '@vue/test-utils'
import { afterEach, describe, expect, it, vi } from 'vitest'
import { h, nextTick } from 'vue'
import AppDialog from './AppDialog.vue'

let wrapper: VueWrapper | null = null
let screenListener: ((e: KeyboardEvent) => void) | null = null
afterEach(() => {
  wrapper?.unmount()
  wrapper = null
  if (screenListener) document.removeEventListener('keydown', screenListener)
  document.body.innerHTML = ''
})

interface Setup {
  cancel?: boolean
  leavesKeys?: boolean
  defaultDisabled?: boolean
  autofocus?: boolean
  noDefault?: boolean
}

/** The screen's button behind the dialog, focused when the dialog opens, and the dialog. */
function open(setup: Setup = {}) {
  const screen = { pressed: vi.fn(), keys: vi.fn() }
  const behind = document.createElement('button')
  behind.dataset.test = 'behind'
  behind.addEventListener('click', screen.pressed)
  document.body.append(behind)
  screenListener = (e) => screen.keys(e.key)
  document.addEventListener('keydown', screenListener)
  behind.focus()
  const pressed = { confirm: vi.fn(), other: vi.fn(), cancel: vi.fn() }
  wrapper = mount(AppDialog, {
    attachTo: document.body,
    props: {
      title: 'Вопрос',
      leavesKeys: setup.leavesKeys ?? false,
      onCancel: setup.cancel === false ? undefined : pressed.cancel,
    },
    slots: {
      default: () => [
        h('input', { 'data-test': 'field', autofocus: setup.autofocus ? '' : undefined }),
        h('textarea', { 'data-test': 'area' }),
      ],
      actions: () => [
        h('button', { 'data-test': 'other', onClick: pressed.other }, 'Отмена'),
        h(
          'button',
          {
            'data-test': 'confirm',
            'data-default': setup.noDefault ? undefined : '',
            disabled: setup.defaultDisabled,
            onClick: pressed.confirm,
          },
          'Да',
        ),
      ],
    },
  })
  return { screen, pressed, behind }
}

const element = (test: string) => document.querySelector<HTMLElement>(`[data-test="${test}"]`)!

function press(key: string, target: HTMLElement, init: KeyboardEventInit = {}) {
  const event = new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true, ...init })
  target.dispatchEvent(event)
  return event
}

describe('the dialog part and the keyboard', () => {
  const cases: {
    name: string
    setup?: Setup
    key: string
    at: string
    confirm?: number
    cancel?: number
    screenSees?: boolean
  }[] = [
    { name: 'Enter aimed behind presses the default button', key: 'Enter', at: 'behind', confirm: 1 },
    { name: 'Enter in a field presses the default button', key: 'Enter', at: 'field', confirm: 1 },
    { name: 'Enter on another button is that button’s own', key: 'Enter', at: 'other' },
    { name: 'Enter in a text area starts a line', key: 'Enter', at: 'area' },
    {
      name: 'Enter does nothing while the default button is disabled',
      setup: { defaultDisabled: true },
      key: 'Enter',
      at: 'behind',
    },
    {
      name: 'Enter does nothing in a dialog without a default',
      setup: { noDefault: true },
      key: 'Enter',
      at: 'field',
    },
    { name: 'Esc cancels, wherever it was aimed', key: 'Escape', at: 'behind', cancel: 1 },
    { name: 'Esc cancels from a field', key: 'Escape', at: 'field', cancel: 1 },
    { name: 'Esc does nothing without a cancel', setup: { cancel: false }, key: 'Escape', at: 'field' },
    { name: 'a scanner’s character aimed behind goes nowhere', key: '4', at: 'behind' },
    { name: 'a character typed into a field stays in the dialog', key: '4', at: 'field' },
    {
      name: 'the camera’s overlay leaves a scanner’s keys to the page',
      setup: { leavesKeys: true },
      key: '4',
      at: 'behind',
      screenSees: true,
    },
    {
      name: 'the camera’s overlay closes with Esc',
      setup: { leavesKeys: true },
      key: 'Escape',
      at: 'behind',
      cancel: 1,
    },
  ]

  it.each(cases)('$name', ({ setup, key, at, confirm = 0, cancel = 0, screenSees = false }) => {
    const { screen, pressed } = open(setup)
    press(key, element(at))
    expect(pressed.confirm).toHaveBeenCalledTimes(confirm)
    expect(pressed.cancel).toHaveBeenCalledTimes(cancel)
    expect(pressed.other).not.toHaveBeenCalled()
    expect(screen.pressed).not.toHaveBeenCalled()
    expect(screen.keys).toHaveBeenCalledTimes(screenSees ? 1 : 0)
  })

  it.each([
    { name: 'the default button', setup: {}, focused: 'confirm' },
    { name: 'a field marked autofocus', setup: { autofocus: true }, focused: 'field' },
    { name: 'the box without a usable default', setup: { defaultDisabled: true }, focused: null },
  ])('takes the focus to $name and gives it back on close', async ({ setup, focused }) => {
    const { behind } = open(setup)
    const box = document.querySelector('[role="dialog"]')!
    if (focused) expect(document.activeElement).toBe(element(focused))
    else expect(document.activeElement).toBe(box)
    // Whatever focuses the screen behind while the dialog is open is undone.
    behind.focus()
    expect(box.contains(document.activeElement)).toBe(true)
    wrapper!.unmount()
    wrapper = null
    await nextTick()
    expect(document.activeElement).toBe(behind)
  })

  it('keeps Tab going round its own controls', () => {
    open()
    const last = element('confirm')
    expect(press('Tab', last).defaultPrevented).toBe(true)
    expect(document.activeElement).toBe(element('field'))
    press('Tab', element('field'), { shiftKey: true })
    expect(document.activeElement).toBe(last)
  })

  it('cancels on a click beside the box only when the dialog says so', async () => {
    const { pressed } = open()
    document.querySelector<HTMLElement>('.vn-backdrop')!.click()
    expect(pressed.cancel).not.toHaveBeenCalled()
    await wrapper!.setProps({ outsideCancels: true })
    document.querySelector<HTMLElement>('.vn-backdrop')!.click()
    expect(pressed.cancel).toHaveBeenCalledTimes(1)
  })
})
