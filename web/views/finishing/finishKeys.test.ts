// The finishing dialogs take the keyboard: the worker answers with Enter or
// Esc, scanner in hand, and the focus is inside the dialog, not behind it; the
// scanner's own Enter answers nothing.
import { mount, type VueWrapper } from '@vue/test-utils'
import { afterEach, describe, expect, it } from 'vitest'
import { nextTick } from 'vue'
import { defaultControlSettings } from '../../app/documents/controlSettings'
import type { FinishQuestion } from '../../app/documents/finishQuestions'
import ConfirmDialog from '../../app/widgets/ConfirmDialog.vue'
import { SCAN_REFUSED_TEXT } from '../../app/widgets/scanRefusal'
import FinishDialog from './FinishDialog.vue'

let wrapper: VueWrapper | null = null
afterEach(() => {
  wrapper?.unmount()
  wrapper = null
  document.body.innerHTML = ''
})

function press(key: string, target: EventTarget = document.activeElement ?? document.body) {
  const event = new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true })
  target.dispatchEvent(event)
  return event
}

const question: FinishQuestion = {
  id: 'state',
  label: 'Статус',
  required: true,
  type: 'state',
  options: [{ id: 'ready', name: 'Готов' }],
  current: 'ready',
}

function finishDialog(props: Record<string, unknown> = {}) {
  return mount(FinishDialog, {
    attachTo: document.body,
    props: {
      role: null,
      items: [],
      positions: [],
      total: 3,
      settings: defaultControlSettings(),
      error: null,
      busy: false,
      queued: false,
      queuedNote: '',
      questions: [],
      questionsLoading: false,
      questionsError: null,
      invalidIds: [],
      ...props,
    },
  })
}

describe('dialogs and the keyboard', () => {
  it('a question takes the focus; Enter confirms, Esc cancels, wherever the key was aimed', async () => {
    const behind = document.createElement('button')
    document.body.append(behind)
    behind.focus()
    wrapper = mount(ConfirmDialog, {
      attachTo: document.body,
      props: { title: 'Выйти?', confirmLabel: 'Выйти' },
    })
    expect(document.activeElement?.getAttribute('data-test')).toBe('confirm')
    expect(press('Enter', behind).defaultPrevented).toBe(true)
    expect(wrapper.emitted('confirm')).toHaveLength(1)
    press('Escape', document.body)
    expect(wrapper.emitted('cancel')).toHaveLength(1)
  })

  it('a destructive question answers Enter with the safe way out', async () => {
    wrapper = mount(ConfirmDialog, {
      attachTo: document.body,
      props: { title: 'Очистить всю очередь?', confirmLabel: 'Очистить', danger: true },
    })
    expect(document.activeElement?.getAttribute('data-test')).toBe('cancel')
    press('Enter', document.body)
    expect(wrapper.emitted('cancel')).toHaveLength(1)
    expect(wrapper.emitted('confirm')).toBeUndefined()
  })

  it('the finish dialog confirms with Enter and cancels with Esc', async () => {
    wrapper = finishDialog()
    expect(document.activeElement?.getAttribute('data-test')).toBe('finish-confirm')
    press('Enter', document.body)
    expect(wrapper.emitted('confirm')).toHaveLength(1)
    press('Escape')
    expect(wrapper.emitted('cancel')).toHaveLength(1)
  })

  it('a scanner’s code over the finish dialog finishes nothing; it is refused in the dialog', async () => {
    wrapper = finishDialog()
    let at = 1000
    for (const key of [...'4601234567890', 'Enter']) {
      const event = new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true })
      Object.defineProperty(event, 'timeStamp', { value: (at += 5) })
      document.activeElement!.dispatchEvent(event)
    }
    await nextTick()
    expect(wrapper.emitted('confirm')).toBeUndefined()
    expect(wrapper.find('[data-test="scan-refused"]').text()).toBe(SCAN_REFUSED_TEXT)
    expect(document.activeElement?.getAttribute('data-test')).toBe('finish-confirm')
  })

  it('questions loaded by a retry come with their preselected options', async () => {
    wrapper = finishDialog({ questions: null, questionsError: 'Не удалось загрузить вопросы' })
    await wrapper.setProps({ questions: [question], questionsError: null })
    await nextTick()
    const confirm = wrapper.find('[data-test="finish-confirm"]')
    expect((confirm.element as HTMLButtonElement).disabled).toBe(false)
    await confirm.trigger('click')
    expect(wrapper.emitted('confirm')?.[0]?.[0]).toMatchObject({ answers: { state: 'ready' } })
  })
})
