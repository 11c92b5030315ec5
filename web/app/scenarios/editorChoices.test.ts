import { describe, expect, it } from 'vitest'
import {
  actionChoices,
  canAddQuestion,
  groupedChoices,
  isOrphanChoice,
  newQuestion,
  questionFieldGroups,
  toggledStateIds,
} from './editorChoices'
import { emptyScenarioSettings, offAction, type FinishQuestion } from './model'
import type { ScenarioReference } from './reference'
import { validateScenarioSettings } from './settingsRules'

const reference: ScenarioReference = {
  states: {
    customerorder: [{ id: 'co-1', name: 'Новый' }],
    demand: [{ id: 'de-1', name: 'Отгружен' }],
    supply: [{ id: 'su-1', name: 'Принят' }],
  },
  attributes: {
    demand: [
      { id: 'de-w', name: 'Вес', type: 'double' },
      { id: 'de-f', name: 'Фото', type: 'file' },
    ],
    move: [{ id: 'mo-c', name: 'Коробки', type: 'long' }],
  },
  templates: {},
}

const ids = (groups: ReturnType<typeof groupedChoices>) =>
  groups.map((g) => [g.label, g.items.map((i) => i.id)])

describe('choices of the scenario editor', () => {
  it.each([
    [
      'documentState',
      [
        [
          'stateId',
          [
            ['Отгрузка', ['de-1']],
            ['Заказ покупателя', ['co-1']],
            ['Приемка', ['su-1']],
          ],
        ],
      ],
    ],
    ['linkedOrderState', [['stateId', [['Заказ покупателя', ['co-1']]]]]],
    [
      'attributes',
      [
        [
          'collector',
          [
            ['Отгрузка', ['de-w', 'de-f']],
            ['Перемещение', ['mo-c']],
          ],
        ],
        [
          'checker',
          [
            ['Отгрузка', ['de-w', 'de-f']],
            ['Перемещение', ['mo-c']],
          ],
        ],
        [
          'boxes',
          [
            ['Отгрузка', ['de-w', 'de-f']],
            ['Перемещение', ['mo-c']],
          ],
        ],
      ],
    ],
    ['printA4', [['templateId', []]]],
    ['apply', []],
  ] as const)('%s offers its fields grouped in entity order', (key, fields) => {
    expect(actionChoices(key, reference).map((c) => [c.field, ids(c.groups)])).toEqual(fields)
  })

  it('offers only the allowed field types for a question', () => {
    expect(ids(questionFieldGroups(reference))).toEqual([
      ['Отгрузка', ['de-w']],
      ['Перемещение', ['mo-c']],
    ])
  })

  it.each([
    ['documentState', 'stateId', 'gone', true],
    ['documentState', 'stateId', 'de-1', false],
    ['documentState', 'stateId', '', false],
    ['attributes', 'collector', 'owner', false],
    ['attributes', 'boxes', 'owner', true],
  ] as const)('%s.%s = %j is an orphan: %s', (key, field, value, orphan) => {
    const choice = actionChoices(key, reference).find((c) => c.field === field)!
    expect(isOrphanChoice(choice, { ...offAction(key), [field]: value })).toBe(orphan)
  })
})

describe('questions', () => {
  it('numbers new ones by the first free id and stops at five', () => {
    let questions: FinishQuestion[] = []
    for (const type of ['state', 'attribute', 'state'] as const)
      questions = [...questions, newQuestion(type, questions)]
    questions = questions.filter((q) => q.id !== 'q2')
    questions = [...questions, newQuestion('attribute', questions)]
    expect(questions.map((q) => q.id)).toEqual(['q1', 'q3', 'q2'])
    while (canAddQuestion(questions)) questions = [...questions, newQuestion('state', questions)]
    expect(questions.map((q) => q.id)).toEqual(['q1', 'q3', 'q2', 'q4', 'q5'])
  })

  it.each([
    [[], 'a', true, ['a']],
    [['a'], 'b', true, ['a', 'b']],
    [['a', 'b'], 'a', false, ['b']],
    [['a'], 'a', true, ['a']],
  ])('statuses %j with %s checked %s give %j', (before, id, on, after) => {
    expect(toggledStateIds(before, id, on)).toEqual(after)
  })

  it('a question added and left blank is refused with the worker-facing messages', () => {
    const settings = emptyScenarioSettings()
    settings.ask.collected = [newQuestion('state', []), newQuestion('attribute', [newQuestion('state', [])])]
    settings.ask.collected[1]!.label = 'x'.repeat(61)
    expect(validateScenarioSettings(settings)).toEqual([
      'После сборки: вопрос 1 — впишите подпись, которую увидит сотрудник',
      'После сборки: вопрос 1 — выберите хотя бы один статус',
      'После сборки: вопрос 2 — подпись длиннее 60 символов',
      'После сборки: вопрос 2 — выберите поле документа',
    ])
  })
})
