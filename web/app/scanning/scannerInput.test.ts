import { mount, type VueWrapper } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { nextTick } from 'vue'
import type { ScannerMode } from '../settings/model'
import { useSettingsStore } from '../settings/settingsStore'
import ScannerInput from './ScannerInput.vue'
import { SHOWN_AFTER_PAUSE_MS } from './textAtPause'

const GS = '\u001d'
let wrapper: VueWrapper | null = null

function show(mode: ScannerMode, props: { paused?: boolean } = {}) {
  const pinia = createPinia()
  setActivePinia(pinia)
  useSettingsStore().work.scannerMode = mode
  wrapper = mount(ScannerInput, { props, attachTo: document.body, global: { plugins: [pinia] } })
  return wrapper
}

function scans(): string[] {
  return (wrapper?.emitted('scan') ?? []).map(([code]) => code as string)
}

function field(): HTMLInputElement {
  return document.querySelector('[data-test="wedge-field"], [data-test="manual-field"]') as HTMLInputElement
}

async function key(target: EventTarget, init: KeyboardEventInit) {
  target.dispatchEvent(new KeyboardEvent('keydown', { bubbles: true, cancelable: true, ...init }))
  await nextTick()
}

/** Types into the field as a wedge scanner does: a key, then the input it causes (none in a read-only field). */
async function typeIntoField(text: string) {
  for (const char of text) {
    await key(field(), { key: char })
    if (field().readOnly) continue
    field().value += char
    field().dispatchEvent(new Event('input', { bubbles: true }))
    await nextTick()
  }
}

/** Types with the focus on the page itself (a button, the body). */
async function typeOutside(text: string) {
  for (const char of text) await key(document.body, { key: char })
}

/** Moves the clock, letting Vue's updates run between the timers. */
async function wait(ms: number) {
  await vi.advanceTimersByTimeAsync(ms)
}

function nativeScan(broadcast: object) {
  window.dispatchEvent(new CustomEvent('native-scan', { detail: JSON.stringify(broadcast) }))
}

beforeEach(() => {
  vi.useFakeTimers()
  vi.spyOn(console, 'log').mockImplementation(() => {})
  vi.spyOn(console, 'warn').mockImplementation(() => {})
  localStorage.clear()
})
afterEach(() => {
  wrapper?.unmount()
  wrapper = null
  document.body.innerHTML = ''
  vi.useRealTimers()
  vi.restoreAllMocks()
})

describe('wedge timing', () => {
  it.each([
    ['taken 150 ms after the last character without Enter', 149, []],
    ['not a moment before', 150, ['4600000000017']],
  ])('a code is %s', async (_name, after, expected) => {
    show('wedge')
    await typeIntoField('4600000000')
    await wait(100)
    await typeIntoField('017')
    await wait(after)
    expect(scans()).toEqual(expected)
  })

  it('Enter takes the code at once and empties the field', async () => {
    show('wedge')
    await typeIntoField('4600000000017')
    await key(field(), { key: 'Enter' })
    expect(scans()).toEqual(['4600000000017'])
    expect(field().value).toBe('')
    await wait(500)
    expect(scans()).toEqual(['4600000000017'])
  })

  it('the field shows the typed text once the keys pause: a scanner’s code, taken at its Enter, never', async () => {
    show('wedge')
    const shown = []
    for (const char of '4600000000017') {
      await key(field(), { key: char })
      await wait(5)
      shown.push(field().value)
    }
    await key(field(), { key: 'Enter' })
    await wait(500)
    shown.push(field().value)
    expect(scans()).toEqual(['4600000000017'])
    expect(shown.join('')).toBe('')
    for (const char of '46') {
      await key(field(), { key: char })
      await wait(SHOWN_AFTER_PAUSE_MS)
      shown.push(field().value)
    }
    expect(shown.slice(-2)).toEqual(['4', '46'])
  })

  it.each([
    ['Tab', { key: 'Tab' }],
    ['the GS character', { key: GS }],
    ['GroupSeparator', { key: 'GroupSeparator' }],
    ['Ctrl+]', { key: ']', code: 'BracketRight', ctrlKey: true }],
    ['Ctrl+] on a Russian layout', { key: 'ъ', code: 'BracketRight', ctrlKey: true }],
  ])('%s between groups becomes GS in the code', async (_name, separator) => {
    show('wedge')
    await typeIntoField('0104601234567890')
    await key(field(), separator)
    await typeIntoField('21abc')
    await key(field(), { key: 'Enter' })
    expect(scans()).toEqual([`0104601234567890${GS}21abc`])
  })

  it.each([
    [']C10104601234567890', '0104601234567890'],
    [']d2' + '12345678', '12345678'],
    [']E0' + '1234567', ']E01234567'],
    ['  4600000000017  ', '4600000000017'],
  ])('%j is taken as %j', async (typed, expected) => {
    show('wedge')
    await typeIntoField(typed)
    await key(field(), { key: 'Enter' })
    expect(scans()).toEqual([expected])
  })
})

describe('keys while the focus is elsewhere', () => {
  it('reach the buffer, a separator included; a scanner’s Enter takes them at once', async () => {
    show('wedge')
    await typeOutside('460000')
    await key(document.body, { key: ']', code: 'BracketRight', ctrlKey: true })
    await typeOutside('0017')
    await key(document.body, { key: 'Enter' })
    expect(scans()).toEqual([`460000${GS}0017`])
  })

  it.each([
    ['Ctrl', { ctrlKey: true }],
    ['Alt', { altKey: true }],
    ['Meta', { metaKey: true }],
  ])('a key with %s is the worker’s shortcut, not a character', async (_name, modifier) => {
    show('wedge')
    await typeOutside('12345678')
    await key(document.body, { key: 'c', ...modifier })
    await key(document.body, { key: 'Enter', ...modifier })
    await wait(200)
    expect(scans()).toEqual(['12345678'])
  })

  it('a scan’s Enter takes its code at once; the second Enter of CR LF and a held Enter press nothing; a hand’s Enter later does', async () => {
    show('wedge')
    const button = document.body.appendChild(document.createElement('button'))
    button.focus()
    const at = performance.now()
    const strike = (key: string, stamp: number, repeat = false) => {
      const e = new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true, repeat })
      Object.defineProperty(e, 'timeStamp', { value: stamp })
      button.dispatchEvent(e)
      return e.defaultPrevented
    }
    ;[...'4600000000011'].forEach((char, i) => strike(char, at + i * 5))
    expect([strike('Enter', at + 65), strike('Enter', at + 70)]).toEqual([true, true])
    // A scan's own Enter ends the code: taken at once, not after a silence.
    await nextTick()
    expect(scans()).toEqual(['4600000000011'])
    expect([strike('Enter', at + 1000), strike('Enter', at + 1500, true)]).toEqual([false, true])
  })

  it('are left to any other text field', async () => {
    show('wedge')
    const other = document.body.appendChild(document.createElement('input'))
    await key(other, { key: '5' })
    await key(other, { key: 'Enter' })
    await wait(200)
    expect(scans()).toEqual([])
  })
})

describe('duplicates between channels', () => {
  it.each([
    ['wedge then native 300 ms apart: taken once', 300, 'native', ['4600000000017']],
    ['wedge then native 800 ms apart: taken twice', 800, 'native', ['4600000000017', '4600000000017']],
    ['twice from the wedge 300 ms apart: taken twice', 300, 'wedge', ['4600000000017', '4600000000017']],
  ])('%s', async (_name, gap, second, expected) => {
    show('wedge')
    await typeIntoField('4600000000017')
    await key(field(), { key: 'Enter' })
    await wait(gap)
    if (second === 'native') nativeScan({ action: 'scan', barcode_string: '4600000000017' })
    else {
      await typeIntoField('4600000000017')
      await key(field(), { key: 'Enter' })
    }
    expect(scans()).toEqual(expected)
  })

  it('a dropped echo counts as the last scan, so a third copy right after is dropped too', async () => {
    show('wedge')
    nativeScan({ action: 'scan', data: '4600000000017' })
    await wait(600)
    await typeIntoField('4600000000017')
    await key(field(), { key: 'Enter' })
    await wait(600)
    nativeScan({ action: 'scan', data: '4600000000017' })
    expect(scans()).toEqual(['4600000000017'])
  })
})

describe('focus and pause', () => {
  it('the wedge field takes the focus back 100 ms after losing it', async () => {
    show('wedge')
    expect(document.activeElement).toBe(field())
    const button = document.body.appendChild(document.createElement('button'))
    button.focus()
    await wait(99)
    expect(document.activeElement).toBe(button)
    await wait(1)
    expect(document.activeElement).toBe(field())
  })

  it('paused: keys elsewhere are ignored, and the field takes the focus 100 ms after the pause ends', async () => {
    const input = show('wedge', { paused: true })
    await typeOutside('12345678')
    await key(document.body, { key: 'Enter' })
    await wait(200)
    expect(scans()).toEqual([])
    field().blur()
    await input.setProps({ paused: false })
    await wait(99)
    expect(document.activeElement).not.toBe(field())
    await wait(1)
    expect(document.activeElement).toBe(field())
  })

  it('an open dialog keeps its field focused, its keys and native scans', async () => {
    show('wedge')
    const dialog = document.body.appendChild(document.createElement('div'))
    dialog.setAttribute('role', 'dialog')
    const dialogField = dialog.appendChild(document.createElement('input'))
    await nextTick()
    dialogField.focus()
    await wait(300)
    expect(document.activeElement).toBe(dialogField)
    await typeOutside('12345678')
    await key(document.body, { key: 'Enter' })
    nativeScan({ action: 'scan', data: '4600000000017' })
    await wait(200)
    expect(scans()).toEqual([])
    dialog.remove()
    await wait(100)
    expect(document.activeElement).toBe(field())
  })
})

describe('manual and camera modes', () => {
  it('manual: a scanner’s code without Enter is taken at its silence, like the wedge', async () => {
    show('manual')
    expect(field().placeholder).toBe('Введите штрихкод...')
    await typeIntoField(']C1' + '0104601234567890')
    await wait(1000)
    expect(scans()).toEqual(['0104601234567890'])
  })

  it('manual: the focused field is read-only, shows the keys and takes them at Enter, wherever they were aimed', async () => {
    show('manual')
    expect(document.activeElement).toBe(field())
    expect(field().readOnly).toBe(true)
    await typeOutside('123456789')
    await key(document.body, { key: 'Backspace' })
    await wait(SHOWN_AFTER_PAUSE_MS)
    expect(field().value).toBe('12345678')
    await key(document.body, { key: 'Enter' })
    expect(scans()).toEqual(['12345678'])
  })

  it('manual: a tap on the field makes it editable for typing by hand, until Enter', async () => {
    show('manual')
    field().dispatchEvent(new Event('pointerdown'))
    await nextTick()
    expect(field().readOnly).toBe(false)
    await typeIntoField('4600000000017')
    await key(field(), { key: 'Enter' })
    await nextTick()
    expect(scans()).toEqual(['4600000000017'])
    expect(field().readOnly).toBe(true)
  })

  it('Enter, Tab and Backspace with nothing typed stay the worker’s keys', async () => {
    show('manual')
    for (const name of ['Enter', 'Tab', 'Backspace']) {
      const event = new KeyboardEvent('keydown', { key: name, bubbles: true, cancelable: true })
      // Long after the keys of the tests before, whose synthetic stamps stand still.
      Object.defineProperty(event, 'timeStamp', { value: performance.now() + 60000 })
      document.body.dispatchEvent(event)
      expect(event.defaultPrevented).toBe(false)
    }
  })

  it('camera: the manual field sends its trimmed text and closes', async () => {
    const input = show('camera')
    await input.find('[title="Ввести вручную"]').trigger('click')
    await nextTick()
    const manual = input.find('[data-test="camera-manual-field"]')
    expect(manual.attributes('placeholder')).toBe('Введите штрихкод вручную...')
    expect(document.activeElement).toBe(manual.element)
    await manual.setValue('  4600000000017 ')
    await manual.trigger('keydown', { key: 'Enter' })
    expect(scans()).toEqual(['4600000000017'])
    expect(input.find('[data-test="camera-manual-field"]').exists()).toBe(false)
  })

  it('follows a change of the scanner mode while shown', async () => {
    show('wedge')
    useSettingsStore().work.scannerMode = 'manual'
    await nextTick()
    await nextTick()
    expect(field().placeholder).toBe('Введите штрихкод...')
    expect(document.activeElement).toBe(field())
  })
})

// Last in this file: the keys below carry stamps far ahead of those above,
// which the page's one rule of whose keys these are heard too.
describe('a scanner’s keys and a hand’s in the workplace', () => {
  let clock = performance.now() + 1e7

  /** A key struck `gap` ms after the one before, aimed at the page itself. */
  async function strike(init: KeyboardEventInit, gap: number) {
    const e = new KeyboardEvent('keydown', { bubbles: true, cancelable: true, ...init })
    Object.defineProperty(e, 'timeStamp', { value: (clock += gap) })
    document.body.dispatchEvent(e)
    await nextTick()
  }

  /** Time passes for the page and for the keys' stamps alike. */
  async function pause(ms: number) {
    clock += ms
    await wait(ms)
  }

  /** `text` at `gap` ms a key, the page's clock going along, then `ending` ('\t', '\n' or nothing). */
  async function typeAt(text: string, gap: number, ending = '') {
    for (const char of text) {
      await strike({ key: char }, 0)
      await pause(gap)
    }
    if (ending) await strike({ key: ending === '\t' ? 'Tab' : 'Enter' }, 0)
  }

  it.each<ScannerMode>(['manual', 'wedge'])(
    '%s: a code ended by Tab or by silence is taken without its ending, and nothing is left',
    async (mode) => {
      show(mode)
      await pause(1000)
      await typeAt('4600000000042', 5, '\t')
      await pause(400)
      await typeAt('ETR01X', 5)
      await pause(400)
      expect(scans()).toEqual(['4600000000042', 'ETR01X'])
      await wait(SHOWN_AFTER_PAUSE_MS)
      expect(field().value).toBe('')
    },
  )

  it.each<ScannerMode>(['manual', 'wedge'])(
    '%s: a code typed by hand, 200 ms a key, is one code at the hand’s Enter',
    async (mode) => {
      show(mode)
      await pause(1000)
      await typeAt('4601234567890', 200)
      await pause(1000)
      expect(scans()).toEqual([])
      await wait(SHOWN_AFTER_PAUSE_MS)
      expect(field().value).toBe('4601234567890')
      await strike({ key: 'Enter' }, 1000)
      await pause(200)
      expect(scans()).toEqual(['4601234567890'])
    },
  )
})
