// The dialog part has the keyboard while it is open: the focus is inside it,
// a hand's Enter presses its default button, Esc cancels where it can, and no
// key reaches the screen behind. A scanner's code presses nothing: a question
// refuses it aloud and says so, a dialog that only shows leaves it to the
// screen's scanner.
import { mount, type VueWrapper } from '@vue/test-utils'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { h, nextTick } from 'vue'
import { resetAllHooks } from '../hooks/registry'
import AppDialog from './AppDialog.vue'
import { configureDialogs } from './dialogHooks'
import { SCAN_REFUSED_TEXT } from './scanRefusal'
import { SCANNER_GAP_MS } from '../keyboard/scanBurst'
import { hearPageKeys } from '../keyboard/pageKeys'

let wrapper: VueWrapper | null = null
let screenListeners: [(e: KeyboardEvent) => void, boolean][] = []
const refusedAloud = vi.fn()
// As on the page: the scan rule hears every key, before any dialog is open.
hearPageKeys()
beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] })
  refusedAloud.mockClear()
  configureDialogs({ scanRefused: refusedAloud })
})
afterEach(() => {
  vi.useRealTimers()
  wrapper?.unmount()
  wrapper = null
  for (const [listener, capture] of screenListeners)
    document.removeEventListener('keydown', listener, capture)
  screenListeners = []
  document.body.innerHTML = ''
  resetAllHooks()
})

interface Setup {
  cancel?: boolean
  showsOnly?: boolean
  defaultDisabled?: boolean
  autofocus?: boolean
  noDefault?: boolean
}

/**
 * The screen's button behind the dialog, focused when the dialog opens, and
 * the dialog. The screen hears keys as its screens do (`keys`) and as its
 * scanner does, first of all of them (`scanner`).
 */
function open(setup: Setup = {}) {
  const screen = { pressed: vi.fn(), keys: vi.fn(), scanner: vi.fn() }
  const behind = document.createElement('button')
  behind.dataset.test = 'behind'
  behind.addEventListener('click', screen.pressed)
  document.body.append(behind)
  screenListeners = [
    [(e) => screen.keys(e.key), false],
    [(e) => screen.scanner(e.key), true],
  ]
  for (const [listener, capture] of screenListeners) document.addEventListener('keydown', listener, capture)
  behind.focus()
  const pressed = { confirm: vi.fn(), other: vi.fn(), cancel: vi.fn() }
  wrapper = mount(AppDialog, {
    attachTo: document.body,
    props: {
      title: 'Вопрос',
      showsOnly: setup.showsOnly ?? false,
      onCancel: setup.cancel === false ? undefined : pressed.cancel,
    },
    slots: {
      default: () => [
        h('input', { 'data-test': 'field', autofocus: setup.autofocus ? '' : undefined }),
        h('textarea', { 'data-test': 'area' }),
        h('select', { 'data-test': 'list' }, [
          h('option', { value: '' }, '—'),
          h('option', { value: '4' }, '4'),
        ]),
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

/** The keys' own stamps: each key a hand presses comes well after the one before. */
let clock = 0

/**
 * A key struck at `at`. What the engine does with a character not refused:
 * a field gets it, a list picks the first choice it starts.
 */
function strike(key: string, target: HTMLElement, at: number, init: KeyboardEventInit = {}) {
  const event = new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true, ...init })
  Object.defineProperty(event, 'timeStamp', { value: at })
  target.dispatchEvent(event)
  if (event.defaultPrevented) return event
  const typing = target instanceof HTMLInputElement || target instanceof HTMLTextAreaElement
  if (typing && key === 'Backspace') {
    target.value = target.value.slice(0, -1)
    target.dispatchEvent(new Event('input', { bubbles: true }))
  }
  if (key.length !== 1) return event
  if (typing) {
    // A character replaces what is selected.
    const { selectionStart: start, selectionEnd: end, value } = target
    target.value = value.slice(0, start ?? value.length) + key + value.slice(end ?? value.length)
    target.dispatchEvent(new Event('input', { bubbles: true }))
  } else if (target instanceof HTMLSelectElement) {
    const choice = [...target.options].find((o) => o.text.startsWith(key))
    if (choice) target.value = choice.value
    target.dispatchEvent(new Event('change', { bubbles: true }))
  }
  return event
}

/** A hand's key. */
function press(key: string, target: HTMLElement, init: KeyboardEventInit = {}) {
  return strike(key, target, (clock += 1000), init)
}

/** How a scanner ends its code: the keys it sends after it. */
const ENDINGS = { enter: ['Enter'], crlf: ['Enter', 'Enter'], tab: ['Tab'], none: [] as string[] }

/** How a scanner types: `gap` ms a key, and a wireless pause of `pause` ms after its key number `pauseAfter`. */
interface Pace {
  gap?: number
  pause?: number
  pauseAfter?: number
}

/**
 * A scanner's code: a key every 5 ms unless paced otherwise (Tab for a group
 * separator), then its ending; each key goes where the focus is then. A code
 * that does not end with Enter is told by the silence after it, and so is a
 * pause inside it.
 */
function scan(
  code: string,
  first: HTMLElement,
  ending: keyof typeof ENDINGS = 'enter',
  { gap = 5, pause = 0, pauseAfter = -1 }: Pace = {},
) {
  first.focus()
  clock += 1000
  const keys = [...code.split('\u001d').join('\t'), ...ENDINGS[ending]].map((k) => (k === '\t' ? 'Tab' : k))
  keys.forEach((key, i) => {
    if (i === pauseAfter) {
      vi.advanceTimersByTime(pause)
      clock += pause
    }
    const at = document.activeElement instanceof HTMLElement ? document.activeElement : document.body
    strike(key, at, (clock += gap))
  })
  vi.advanceTimersByTime(SCANNER_GAP_MS)
}

/** A hand's word typed into `field` at `gap` ms a key, then Enter `enterAfter` ms after its last key (none when negative). */
function typeByHand(text: string, field: HTMLElement, gap: number, enterAfter: number) {
  clock += 1000
  for (const key of text) strike(key, field, (clock += gap))
  if (enterAfter >= 0) strike('Enter', field, (clock += enterAfter))
}

const refusedLine = () => document.querySelector('[data-test="scan-refused"]')?.textContent?.trim()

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
    {
      name: 'a hand’s Enter aimed behind presses the default button',
      key: 'Enter',
      at: 'behind',
      confirm: 1,
    },
    { name: 'a hand’s Enter in a field presses the default button', key: 'Enter', at: 'field', confirm: 1 },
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
      name: 'a dialog that only shows closes with Esc',
      setup: { showsOnly: true },
      key: 'Escape',
      at: 'behind',
      cancel: 1,
    },
  ]

  it.each(cases)('$name', ({ setup, key, at, confirm = 0, cancel = 0 }) => {
    const { screen, pressed } = open(setup)
    press(key, element(at))
    expect(pressed.confirm).toHaveBeenCalledTimes(confirm)
    expect(pressed.cancel).toHaveBeenCalledTimes(cancel)
    expect(pressed.other).not.toHaveBeenCalled()
    expect(screen.pressed).not.toHaveBeenCalled()
    expect(screen.keys).not.toHaveBeenCalled()
    expect(refusedAloud).not.toHaveBeenCalled()
  })

  // Wherever the focus is when the scanner types, however it ends its code,
  // with what the worker typed by hand into the field before.
  it.each<{ name: string; at: string; code?: string; ending?: keyof typeof ENDINGS; pace?: Pace }>([
    { name: 'aimed behind', at: 'behind' },
    { name: 'on the focused default button', at: 'confirm' },
    { name: 'on another button', at: 'other' },
    { name: 'into a field', at: 'field' },
    { name: 'into a text area', at: 'area' },
    { name: 'on a list', at: 'list' },
    { name: 'into a field, with a separator in the code', at: 'field', code: '0104601234567890\u001d21AB' },
    { name: 'into a field, ended by CR LF', at: 'field', ending: 'crlf' as const },
    { name: 'on the focused default button, ended by CR LF', at: 'confirm', ending: 'crlf' as const },
    { name: 'into a field, ended by Tab', at: 'field', ending: 'tab' as const },
    { name: 'on the focused default button, ended by Tab', at: 'confirm', ending: 'tab' as const },
    { name: 'into a field, with no ending', at: 'field', ending: 'none' as const },
    { name: 'on another button, with no ending', at: 'other', ending: 'none' as const },
    { name: 'into a field, a position’s code of 6 keys', at: 'field', code: 'VLT-08' },
    { name: 'on the focused default button, EAN-8 without its check digit', at: 'confirm', code: '4601234' },
    { name: 'into a field, a code of 4 keys at 20 ms a key', at: 'field', code: 'T-4X', pace: { gap: 20 } },
    ...[200, 400].flatMap((pause) => [
      {
        name: `into a field, with a ${pause} ms pause after its 7th key`,
        at: 'field',
        pace: { pause, pauseAfter: 7 },
      },
      {
        name: `on the focused default button, with a ${pause} ms pause before its Enter`,
        at: 'confirm',
        pace: { pause, pauseAfter: 13 },
      },
    ]),
  ])(
    'a scanner’s code $name presses nothing, is taken back out and refused',
    async ({ at, code, ending, pace }) => {
      const { screen, pressed } = open()
      for (const key of 'Бр') press(key, element('field'))
      press('К', element('area'))
      scan(code ?? '4601234567890', element(at), ending, pace)
      await nextTick()
      expect(pressed.confirm).not.toHaveBeenCalled()
      expect(pressed.other).not.toHaveBeenCalled()
      expect(screen.pressed).not.toHaveBeenCalled()
      expect(screen.keys).not.toHaveBeenCalled()
      expect(screen.scanner).not.toHaveBeenCalledWith('Enter')
      expect(element('field')).toHaveProperty('value', 'Бр')
      expect(element('area')).toHaveProperty('value', 'К')
      expect(element('list')).toHaveProperty('value', '')
      expect(document.activeElement).toBe(element(at === 'behind' ? 'confirm' : at))
      expect(refusedAloud).toHaveBeenCalledTimes(1)
      expect(refusedLine()).toBe(SCAN_REFUSED_TEXT)
      // The worker's own Enter still answers the question.
      press('Enter', element('field'))
      expect(pressed.confirm).toHaveBeenCalledTimes(1)
    },
  )

  // A hand is never a scanner, however quickly its Enter follows its last key.
  it.each([
    { name: '"обед" at 130 ms a key, Enter 137 ms after', text: 'обед', gap: 130, enterAfter: 137 },
    { name: '"обед" at 200 ms a key, Enter 111 ms after', text: 'обед', gap: 200, enterAfter: 111 },
    { name: '"обед" at 60 ms a key, Enter 50 ms after', text: 'обед', gap: 60, enterAfter: 50 },
    { name: '"2", Enter 82 ms after, as on a numeric keypad', text: '2', gap: 0, enterAfter: 82 },
    { name: '"12", Enter 100 ms after the "2"', text: '12', gap: 120, enterAfter: 100 },
  ])('a hand’s $name keeps its text and answers', async ({ text, gap, enterAfter }) => {
    const { pressed } = open({ autofocus: true })
    typeByHand(text, element('field'), gap, enterAfter)
    vi.advanceTimersByTime(SCANNER_GAP_MS)
    await nextTick()
    expect(element('field')).toHaveProperty('value', text)
    expect(pressed.confirm).toHaveBeenCalledTimes(1)
    expect(refusedAloud).not.toHaveBeenCalled()
    expect(refusedLine()).toBeUndefined()
  })

  // A slowed scanner and a very fast hand overlap: such a run answers nothing,
  // and what it typed stays; the worker's next Enter answers.
  it.each([
    { name: 'a code of 13 keys at 55 ms a key', code: '4601234567890', gap: 55 },
    { name: 'a code of 13 keys at 60 ms a key, ended by CR LF', code: '4601234567890', gap: 60, crlf: true },
    { name: 'a code of 6 keys at 40 ms a key', code: 'VLT-08', gap: 40 },
  ])('$name may be a hand’s: its Enter is refused and its text stays', async ({ code, gap, crlf }) => {
    const { pressed } = open({ autofocus: true })
    for (const key of 'Бр') press(key, element('field'))
    scan(code, element('field'), crlf ? 'crlf' : 'enter', { gap })
    await nextTick()
    expect(pressed.confirm).not.toHaveBeenCalled()
    expect(refusedAloud).toHaveBeenCalledTimes(1)
    expect(refusedLine()).toBe(SCAN_REFUSED_TEXT)
    expect(element('field')).toHaveProperty('value', `Бр${code}`)
    press('Enter', element('field'))
    expect(pressed.confirm).toHaveBeenCalledTimes(1)
  })

  it('a code scanned over a field whose value is selected gives the value back selected', async () => {
    open({ autofocus: true })
    const field = element('field') as HTMLInputElement
    field.value = '5'
    field.select()
    scan('VLT-08', field)
    await nextTick()
    expect([field.value, field.selectionStart, field.selectionEnd]).toEqual(['5', 0, 1])
    expect(refusedAloud).toHaveBeenCalledTimes(1)
  })

  it.each([
    {
      name: 'a held "-": a press and 12 repeats 33 ms apart',
      keys: () => {
        typeByHand('Обед ', element('field'), 200, -1)
        strike('-', element('field'), (clock += 200))
        clock += 500
        for (let i = 0; i < 12; i++) strike('-', element('field'), (clock += 33), { repeat: true })
        vi.advanceTimersByTime(SCANNER_GAP_MS)
      },
      text: 'Обед -------------',
    },
    {
      name: 'Backspace in the middle of a quick word',
      keys: () => {
        for (const key of 'обеб') strike(key, element('field'), (clock += 40))
        strike('Backspace', element('field'), (clock += 40))
        strike('д', element('field'), (clock += 40))
      },
      text: 'обед',
    },
  ])('$name is the hand’s: kept as typed, and its Enter answers', async ({ keys, text }) => {
    const { pressed } = open({ autofocus: true })
    clock += 1000
    keys()
    strike('Enter', element('field'), (clock += 50))
    vi.advanceTimersByTime(SCANNER_GAP_MS)
    await nextTick()
    expect(element('field')).toHaveProperty('value', text)
    expect(refusedAloud).not.toHaveBeenCalled()
    expect(pressed.confirm).toHaveBeenCalledTimes(1)
  })

  it('an Enter the keyboard repeats presses nothing', () => {
    const { pressed } = open()
    strike('Enter', element('field'), (clock += 1000))
    for (let i = 1; i <= 3; i++) strike('Enter', element('field'), (clock += 40), { repeat: true })
    expect(pressed.confirm).toHaveBeenCalledTimes(1)
  })

  it('a code whose Enter comes after the question opened is refused', async () => {
    const behind = document.createElement('input')
    behind.readOnly = true
    document.body.append(behind)
    clock += 1000
    for (const key of '460123456789') strike(key, behind, (clock += 5))
    const { pressed } = open()
    strike('0', element('confirm'), (clock += 5))
    strike('Enter', element('confirm'), (clock += 5))
    await nextTick()
    expect(pressed.confirm).not.toHaveBeenCalled()
    expect(refusedAloud).toHaveBeenCalledTimes(1)
  })

  it('a dialog that only shows leaves a scanner’s code to the screen and presses nothing', async () => {
    const { screen, pressed } = open({ showsOnly: true })
    scan('4601234567890', element('confirm'))
    await nextTick()
    expect(screen.scanner.mock.calls.map(([key]) => key).join('')).toBe('4601234567890Enter')
    expect(pressed.confirm).not.toHaveBeenCalled()
    expect(screen.pressed).not.toHaveBeenCalled()
    expect(refusedAloud).not.toHaveBeenCalled()
    expect(refusedLine()).toBeUndefined()
    press('Enter', element('field'))
    expect(pressed.confirm).toHaveBeenCalledTimes(1)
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
