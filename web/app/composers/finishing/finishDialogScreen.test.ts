// The finish dialog's form: what "Завершить" hands on, and what keeps it
// from going on until the worker has filled it in.
import { describe, expect, it, vi } from 'vitest'
import { nextTick, reactive } from 'vue'
import { defaultControlSettings } from '../../documents/controlSettings'
import type { FinishQuestion } from '../../documents/finishQuestions'
import type { DocumentPosition } from '../../documents/records'
import { useFinishDialogScreen, type FinishDialogProps } from './finishDialogScreen'

const short: DocumentPosition = {
  assortmentId: 'p1',
  name: 'Кружка',
  code: '1',
  barcodes: [],
  required: 3,
  checked: 1,
  cell: '',
  status: 'partial',
}

const question: FinishQuestion = {
  id: 'q',
  label: 'Упаковано?',
  required: true,
  type: 'attribute',
  valueType: 'boolean',
}

function dialog(given: Partial<FinishDialogProps>) {
  const props = reactive<FinishDialogProps>({
    role: 'collector',
    items: [short],
    positions: [short],
    total: 3,
    settings: defaultControlSettings(),
    error: null,
    busy: false,
    queued: false,
    queuedNote: '',
    questions: null,
    questionsLoading: false,
    questionsError: null,
    invalidIds: [],
    ...given,
  })
  const confirmed = vi.fn()
  return { props, confirmed, screen: useFinishDialogScreen(props, confirmed) }
}

describe('the finish dialog form', () => {
  it.each([
    {
      name: 'a missing reason the account wants keeps it, and is told',
      given: { settings: { ...defaultControlSettings(), shortfallReasonRequired: true } },
      fill: () => {},
      problem: 'reason',
      result: null,
    },
    {
      name: 'with the reason it goes on with the shortfall',
      given: { settings: { ...defaultControlSettings(), shortfallReasonRequired: true } },
      fill: (s: ReturnType<typeof dialog>['screen']) => (s.shortfalls.p1!.reason = 'Брак'),
      problem: null,
      result: { shortfalls: { p1: { reason: 'Брак', comment: '' } } },
    },
    {
      name: "a checker's boxes go with it when the account asks for them",
      given: { role: 'checker' as const, settings: { ...defaultControlSettings(), requireBoxes: true } },
      fill: (s: ReturnType<typeof dialog>['screen']) => (s.boxes = '2'),
      problem: null,
      result: { boxes: 2 },
    },
    {
      name: 'the answers go with it, with their labels',
      given: { questions: [question] },
      fill: (s: ReturnType<typeof dialog>['screen']) => s.chooseBoolean(question, true),
      problem: null,
      result: { answers: { q: true }, answeredLabels: ['Упаковано?'] },
    },
  ])('$name', ({ given, fill, problem, result }) => {
    const { screen, confirmed } = dialog(given)
    fill(screen)
    screen.confirm()
    expect(screen.problem === null ? null : 'reason').toBe(problem)
    if (result === null) expect(confirmed).not.toHaveBeenCalled()
    else expect(confirmed).toHaveBeenCalledWith(expect.objectContaining(result))
  })

  it('a required question unanswered keeps "Завершить" off; questions that come later bring their choices', async () => {
    const { screen, props } = dialog({ questions: [question] })
    expect(screen.canConfirm).toBe(false)
    const state: FinishQuestion = {
      id: 's',
      label: 'Статус',
      required: true,
      type: 'state',
      options: [{ id: 'ready', name: 'Готов' }],
      current: 'ready',
    }
    props.questions = [state]
    await nextTick()
    expect([screen.answers.s, screen.canConfirm]).toEqual(['ready', true])
    props.busy = true
    expect(screen.canConfirm).toBe(false)
  })
})
