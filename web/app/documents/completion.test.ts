import { describe, expect, it } from 'vitest'
import { checkerRowNote, shortfallPrefill, shortQuantityLine, toCheckerPositions } from './checkerView'
import {
  boxCount,
  completedItems,
  finishButton,
  finishCheck,
  finishCheckText,
  finishingDialogText,
  needsFinishingDialog,
  progress,
  progressPercent,
  shortPositions,
  toCompletionInput,
} from './completion'
import { defaultControlSettings } from './controlSettings'
import {
  checkAnswers,
  chooseOption,
  initialAnswers,
  readQuestions,
  type StateQuestion,
} from './finishQuestions'
import { readPosition } from './records'

describe('progress and the finish button', () => {
  it('counts only positions with something to collect', () => {
    const p = progress([
      { required: 2, checked: 2 },
      { required: 3, checked: 5 },
      { required: 1, checked: 0 },
      { required: 0, checked: 4 },
    ])
    expect(p).toEqual({ done: 2, total: 3, remaining: 1 })
    expect(progressPercent(p)).toBe(67)
    expect(progressPercent({ done: 0, total: 0 })).toBe(0)
  })

  const base = {
    rolesOn: true,
    role: 'collector' as const,
    complete: false,
    remaining: 3,
    canClose: false,
    startPending: false,
  }
  it.each([
    [{ rolesOn: false, complete: true }, true, '✅ Завершить проверку', false],
    [{ rolesOn: false }, false, 'Осталось 3 позиций', false],
    [{ startPending: true, complete: true }, false, 'Сначала начните сборку', false],
    [{ complete: true }, true, '✅ Завершить сборку', false],
    [{ complete: true, role: 'checker' as const }, true, '✅ Завершить проверку', false],
    [{ canClose: true }, true, 'Завершить с недобором', true],
    [{ canClose: true, role: 'checker' as const }, true, 'Завершить с расхождениями', true],
    [{ remaining: 1 }, false, 'Осталось 1 позиций', false],
  ])('%j', (change, enabled, label, withShortfall) => {
    expect(finishButton({ ...base, ...change })).toEqual({ enabled, label, withShortfall })
  })
})

describe('box count', () => {
  it.each([
    [' 7 ', 7],
    ['12', 12],
    ['0', undefined],
    ['-3', undefined],
    ['2.5', undefined],
    ['1e3', undefined],
    ['', undefined],
    ['99999999999999999999', undefined],
  ])('%j gives %s', (text, count) => {
    expect(boxCount(text)).toBe(count)
  })
})

describe('a checker against what was collected', () => {
  // Ordered 5, collected 3 with the collector's reason, checked 3.
  const position = readPosition(
    {
      id: 'a',
      name: 'Кружка',
      quantity: 5,
      collectedQuantity: 3,
      collectorShortfall: { reason: 'брак', comment: ' мятая ' },
    },
    '',
  )
  const positions = [position]
  toCheckerPositions(positions)
  toCheckerPositions(positions)
  position.checked = 3

  it('re-reads the position once: required is what was collected', () => {
    expect(position).toMatchObject({ orderedQuantity: 5, required: 3 })
    expect(checkerRowNote(position)).toEqual({ text: 'Собрано 3 из 5 · брак: мятая', tone: 'warn' })
    expect(
      checkerRowNote({ ...position, checked: 0, collectedQuantity: 5, collectorShortfall: undefined }),
    ).toBeNull()
    expect(checkerRowNote({ ...position, checked: 2 })).toEqual({
      text: 'Собрано 3, проверено 2',
      tone: 'warn',
    })
    expect(checkerRowNote({ ...position, checked: 4 })).toEqual({
      text: 'Собрано 3, проверено 4',
      tone: 'bad',
    })
    expect(shortQuantityLine(position, 'checker')).toBe('Заказано 5, собрано 3, проверено 3')
    expect(shortQuantityLine(position, 'collector')).toBe('Собрано 3 из 5')
  })

  it('lists it as short, prefills the reason and demands none', () => {
    const inputs = positions.map((p) => toCompletionInput(p, ['m1']))
    const settings = { ...defaultControlSettings(), shortfallReasonRequired: true, requireBoxes: true }
    expect(shortPositions(inputs).map((p) => p.assortmentId)).toEqual(['a'])
    expect(needsFinishingDialog('checker', inputs, settings)).toBe(true)
    const prefill = shortfallPrefill(position)
    expect(prefill).toEqual({ reason: 'брак', comment: ' мятая ' })
    const check = finishCheck({ role: 'checker', positions: inputs, shortfalls: {}, boxes: '0', settings })
    expect(check).toEqual({ ok: false, missingReason: [], boxesInvalid: true })
    expect(finishCheckText(check)).toBe('Количество коробок — целое число больше нуля.')
    expect(completedItems(inputs, 'checker', { a: prefill })).toEqual([
      {
        positionId: 'a',
        quantity: 3,
        marks: ['m1'],
        ordered: 5,
        shortfall: { reason: 'брак', comment: 'мятая' },
      },
    ])
  })

  it('demands a reason for a position checked below what was collected', () => {
    const inputs = [toCompletionInput({ ...position, checked: 2 })]
    const settings = { ...defaultControlSettings(), shortfallReasonRequired: true }
    const check = finishCheck({
      role: 'checker',
      positions: inputs,
      shortfalls: { a: { reason: ' ', comment: 'x' } },
      boxes: '',
      settings,
    })
    expect(check.missingReason).toEqual(['a'])
    expect(finishCheckText(check)).toBe('Укажите причину недобора по каждой недобранной позиции.')
  })
})

describe('completed items', () => {
  const short = toCompletionInput({ ...readPosition({ id: 'a', quantity: 4 }, ''), checked: 1 })
  const full = toCompletionInput({ ...readPosition({ id: 'b', quantity: 1 }, ''), checked: 1 })

  it('sends no ordered quantity and no shortfall without roles', () => {
    expect(completedItems([short, full], null, { a: { reason: 'брак', comment: '' } })).toEqual([
      { positionId: 'a', quantity: 1, marks: [] },
      { positionId: 'b', quantity: 1, marks: [] },
    ])
  })

  it('sends a shortfall only for a short position with something entered', () => {
    expect(
      completedItems([short, full], 'collector', {
        a: { reason: ' ', comment: ' ' },
        b: { reason: 'x', comment: '' },
      }),
    ).toEqual([
      { positionId: 'a', quantity: 1, marks: [], ordered: 4 },
      { positionId: 'b', quantity: 1, marks: [], ordered: 1 },
    ])
  })
})

describe('finishing dialog text', () => {
  const base = {
    role: 'checker' as const,
    short: 1,
    total: 5,
    reasonRequired: false,
    requireBoxes: false,
    questions: false,
  }
  it.each([
    [{}, 'Завершить проверку?', 'По 1 позиции из 5 пересчитано меньше заказанного. Причину можно указать.'],
    [
      { short: 11, total: 20, reasonRequired: true },
      'Завершить проверку?',
      'По 11 позициям из 20 пересчитано меньше заказанного. Укажите причину у каждой.',
    ],
    [{ short: 0, requireBoxes: true }, 'Завершить проверку?', 'Укажите, сколько получилось коробок.'],
    [
      { short: 21, total: 30, requireBoxes: true },
      'Завершить проверку?',
      'По 21 позиции из 30 пересчитано меньше заказанного. Причину можно указать. Укажите, сколько получилось коробок.',
    ],
    [
      { role: 'collector' as const, short: 2, total: 21 },
      'Завершить с недобором?',
      'Не собрано полностью: 2 из 21 позиции. Причину можно указать — так проще потом разобраться.',
    ],
    [
      { role: 'collector' as const, short: 2, total: 11, reasonRequired: true },
      'Завершить с недобором?',
      'Не собрано полностью: 2 из 11 позиций. Укажите причину у каждой.',
    ],
    [{ role: null, short: 0, requireBoxes: true }, 'Завершить документ?', 'Действие нельзя отменить.'],
    [
      { role: 'collector' as const, short: 0, questions: true },
      'Завершить документ?',
      'Ответьте на вопросы, чтобы завершить.',
    ],
  ])('%j', (change, title, text) => {
    expect(finishingDialogText({ ...base, ...change })).toEqual({ title, text })
  })
})

describe('finishing questions', () => {
  const questions = readQuestions({
    questions: [
      {
        id: 'st',
        label: 'Статус',
        type: 'state',
        options: [{ id: 'a', name: ' ' }, { id: 'b', name: 'Отгружен', color: '#0f0' }, { id: '' }],
        current: 'b',
      },
      { id: 'st', label: 'Повтор', type: 'state', options: [{ id: 'a' }] },
      { id: 'empty', label: 'Без вариантов', type: 'state', options: [] },
      { id: 'n', label: 'Мест', type: 'attribute', valueType: 'long', required: true },
      { id: 'w', label: 'Вес', type: 'attribute', valueType: 'double', current: 1.5 },
      { id: 'ok', label: 'Проверено', type: 'attribute', valueType: 'boolean', current: false },
      { id: 's', label: 'Заметка', type: 'attribute', valueType: 'string' },
      { id: 'x', label: 'Файл', type: 'attribute', valueType: 'file' },
      { id: 'blank', label: '  ', type: 'attribute', valueType: 'text' },
      'junk',
    ],
  })

  it('cuts a label and an option name of a megabyte to the length of a name', () => {
    const long = 'Ж'.repeat(1 << 20)
    const [question] = readQuestions({
      questions: [{ id: 'q', label: long, type: 'state', options: [{ id: 'a', name: long }] }],
    })
    expect(question?.label).toBe(`${'Ж'.repeat(254)}…`)
    expect((question as StateQuestion).options[0]?.name).toBe(`${'Ж'.repeat(254)}…`)
  })

  it('reads only sound questions, once each', () => {
    expect(questions.map((q) => q.id)).toEqual(['st', 'n', 'w', 'ok', 's'])
    expect((questions[0] as StateQuestion).options).toEqual([
      { id: 'a', name: 'a' },
      { id: 'b', name: 'Отгружен', color: '#0f0' },
    ])
    expect(initialAnswers(questions)).toEqual({ st: 'b', w: '1.5', ok: false })
  })

  it('clears an optional choice clicked again and keeps a required one', () => {
    const state = questions[0] as StateQuestion
    expect(chooseOption({ st: 'b' }, state, 'b')).toEqual({})
    expect(chooseOption({ st: 'b' }, { ...state, required: true }, 'b')).toEqual({ st: 'b' })
  })

  it.each([
    [{ n: ' 12 ', w: '2,5', s: ' x ' }, true, [], [], { n: 12, w: 2.5, s: 'x' }],
    [{ n: '' }, false, ['n'], [], {}],
    [{ n: '1.5', w: 'abc', s: 'я'.repeat(256) }, false, [], ['n', 'w', 's'], {}],
    [{ n: '9007199254740993' }, false, [], ['n'], {}],
    [{ n: '-4', st: 'zzz', ok: 'yes' }, false, [], ['st', 'ok'], { n: -4 }],
  ])('answers %j', (answers, ok, missing, wrong, values) => {
    const check = checkAnswers(questions, answers)
    expect(check).toMatchObject({ ok, missing, wrong })
    expect(check.values).toEqual(values)
  })
})
