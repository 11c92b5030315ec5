// Scenario settings, runs and their texts by table; the watch with a clock
// of its own.
import { afterEach, describe, expect, it, vi } from 'vitest'
import { RefusalError } from '../realtime'
import {
  ACTION_KEYS,
  actionNoun,
  emptyScenarioSettings,
  eventSummary,
  moveAction,
  nextQuestionId,
} from './model'
import type { FinishQuestion, ScenarioSettings } from './model'
import { isOrphan, scenarioReferenceOf } from './reference'
import { retryErrorText } from './retry'
import { acceptCompletion, normaliseRun, runView } from './runs'
import {
  normaliseScenarioSettings,
  serialiseScenarioSettings,
  validateScenarioSettings,
} from './settingsRules'
import { STILL_RUNNING, watchScenarioRun, type WatchDeps } from './watcher'

function question(change: Partial<FinishQuestion> = {}): FinishQuestion {
  return {
    id: 'q1',
    type: 'state',
    label: 'Способ',
    stateIds: ['s1'],
    attributeId: '',
    required: true,
    ...change,
  }
}

describe('reading the settings the service sends', () => {
  it('keeps the service order and appends the keys not sent, switched off', () => {
    const settings = normaliseScenarioSettings({
      events: {
        checked: {
          actions: [
            { type: 'apply' },
            { type: 'documentState', stateId: 'st-1', enabled: false },
            { type: 'print', kind: 'a4', templateId: 't1' },
            { type: 'print', kind: 'a4', templateId: 't2' },
            { type: 'print', kind: 'other' },
            { type: 'unknown' },
            'junk',
          ],
        },
      },
      configured: 'yes',
    })
    const checked = settings.events.checked
    expect(checked.map((a) => a.key)).toEqual([
      'apply',
      'documentState',
      'printA4',
      'linkedOrderState',
      'dateNow',
      'attributes',
      'printBox',
      'note',
    ])
    expect(checked.slice(0, 3).map((a) => a.enabled)).toEqual([true, false, true])
    expect(checked[2]!.templateId).toBe('t1')
    expect(checked.slice(3).every((a) => !a.enabled)).toBe(true)
    expect(settings.events.collected.map((a) => a.key)).toEqual([...ACTION_KEYS])
    expect(settings.configured).toBe(false)
  })

  it.each([null, 'text', [], 5])('gives the empty settings for %j', (block) => {
    expect(normaliseScenarioSettings(block)).toEqual(emptyScenarioSettings())
  })

  it('keeps the first five questions, names those without an id and reads their fields strictly', () => {
    const ask = [
      { id: 'q2', type: 'state', label: 'Способ', stateIds: ['a', 5, 'b'], required: true },
      { type: 'attribute', label: 'Вес', attributeId: 'at-1', required: 'yes' },
      { type: 'other', label: 'пропуск' },
      { type: 'state', label: 'Третий' },
      { id: 'x', type: 'attribute' },
      { type: 'state' },
      { type: 'state', label: 'Шестой' },
      { type: 'state', label: 'Седьмой' },
    ]
    const questions = normaliseScenarioSettings({ events: { collected: { ask } } }).ask.collected
    expect(questions.map((q) => q.id)).toEqual(['q2', 'q1', 'q3', 'x', 'q4'])
    expect(questions[0]!.stateIds).toEqual(['a', 'b'])
    expect(questions[1]).toEqual({
      id: 'q1',
      type: 'attribute',
      label: 'Вес',
      stateIds: [],
      attributeId: 'at-1',
      required: false,
    })
  })
})

describe('settings sent for saving', () => {
  it('sends enabled actions and those with a choice, in the service form', () => {
    const settings = emptyScenarioSettings()
    const actions = settings.events.checked
    const set = (key: string, change: object) =>
      Object.assign(
        actions.find((a) => a.key === key)!,
        change,
      )
    set('documentState', { stateId: 'st-1' })
    set('attributes', { enabled: true, collector: 'at-1', boxes: 'at-3' })
    set('printA4', { enabled: true, templateId: 'tp-1' })
    set('printBox', { enabled: true })
    set('note', { enabled: true })
    settings.events.checked = moveAction(actions, 7, -1)
    settings.ask.checked = [
      question({ label: '  Способ  ' }),
      question({ id: 'q2', type: 'attribute', attributeId: 'at-2', required: false }),
    ]
    const sent = serialiseScenarioSettings(settings)
    expect(sent.events.checked!.actions).toEqual([
      { type: 'documentState', stateId: 'st-1', enabled: false },
      { type: 'attributes', collector: 'at-1', boxes: 'at-3' },
      { type: 'print', kind: 'boxLabel' },
      { type: 'note' },
      { type: 'print', kind: 'a4', templateId: 'tp-1' },
    ])
    expect(sent.events.checked!.ask).toEqual([
      { id: 'q1', type: 'state', label: 'Способ', stateIds: ['s1'], required: true },
      { id: 'q2', type: 'attribute', label: 'Способ', attributeId: 'at-2', required: false },
    ])
    expect(sent.events.collected).toEqual({ actions: [], ask: [] })
    // Read back, the same settings come out.
    const back = normaliseScenarioSettings({ ...sent, configured: true })
    expect(back.events.checked.filter((a) => a.enabled || a.stateId).map((a) => a.key)).toEqual([
      'documentState',
      'attributes',
      'printBox',
      'note',
      'printA4',
    ])
  })

  it.each<[string, (s: ScenarioSettings) => void, string[]]>([
    ['a valid setting', () => {}, []],
    [
      'statuses, fields and a template missing',
      (s) => {
        for (const a of s.events.checked) a.enabled = true
      },
      [
        'После проверки: выберите статус для действия «Статус документа»',
        'После проверки: выберите статус для действия «Статус заказа покупателя»',
        'После проверки: выберите хотя бы одно поле для исполнителей или коробок',
        'После проверки: выберите печатную форму для накладной А4',
      ],
    ],
    [
      'question problems, checked event first',
      (s) => {
        s.ask.collected = [question({ label: '   ' }), question({ type: 'attribute', label: 'я'.repeat(61) })]
        s.ask.checked = [
          question({ stateIds: [] }),
          question({ stateIds: Array.from({ length: 21 }, (_, i) => `s${i}`) }),
        ]
      },
      [
        'После проверки: вопрос 1 — выберите хотя бы один статус',
        'После проверки: вопрос 2 — не больше 20 статусов',
        'После сборки: вопрос 1 — впишите подпись, которую увидит сотрудник',
        'После сборки: вопрос 2 — подпись длиннее 60 символов',
        'После сборки: вопрос 2 — выберите поле документа',
      ],
    ],
    [
      'six questions',
      (s) => {
        s.ask.checked = Array.from({ length: 6 }, (_, i) => question({ id: `q${i + 1}` }))
      },
      ['После проверки: вопросов не больше 5'],
    ],
  ])('%s', (_name, change, problems) => {
    const settings = emptyScenarioSettings()
    change(settings)
    expect(validateScenarioSettings(settings)).toEqual(problems)
  })

  it.each([
    [0, 'действий'],
    [1, 'действие'],
    [2, 'действия'],
    [4, 'действия'],
    [5, 'действий'],
    [11, 'действий'],
    [12, 'действий'],
    [21, 'действие'],
    [22, 'действия'],
    [111, 'действий'],
  ])('%i %s', (n, noun) => {
    expect(actionNoun(n)).toBe(noun)
  })

  it('summarises events, moves actions within bounds and numbers new questions', () => {
    const actions = emptyScenarioSettings().events.checked
    expect(eventSummary(actions)).toBe('Ничего не делается')
    actions[0]!.enabled = true
    actions[4]!.enabled = true
    expect(eventSummary(actions)).toBe('Включено: 2 действия')
    expect(moveAction(actions, 0, -1)).toEqual(actions)
    expect(moveAction(actions, 7, 1)).toEqual(actions)
    expect(
      moveAction(actions, 0, 1)
        .map((a) => a.key)
        .slice(0, 2),
    ).toEqual(['linkedOrderState', 'documentState'])
    expect(nextQuestionId([])).toBe('q1')
    expect(nextQuestionId(['q1', 'q3'])).toBe('q2')
  })
})

describe('reference lists for the pickers', () => {
  it('drops empty lists, names items without a name by their id and keeps 24-bit colours only', () => {
    const reference = scenarioReferenceOf({
      states: {
        demand: [
          { id: 'st-1', name: '', color: 15106326 },
          { id: 'st-2', name: 'Собран', color: 2 ** 24 },
        ],
        move: [],
      },
      attributes: { demand: [{ id: 'at-1', name: 'Вес', type: 'double' }] },
    })
    expect(reference).toEqual({
      states: {
        demand: [
          { id: 'st-1', name: 'st-1', color: 15106326 },
          { id: 'st-2', name: 'Собран' },
        ],
      },
      attributes: { demand: [{ id: 'at-1', name: 'Вес', type: 'double' }] },
      templates: {},
    })
    const items = reference.states.demand!
    expect([
      isOrphan(items, 'st-1'),
      isOrphan(items, 'gone'),
      isOrphan(items, 'owner'),
      isOrphan(items, ''),
    ]).toEqual([false, true, false, false])
  })
})

describe('runs and their lines', () => {
  const run = (status: string, actions: unknown[]) =>
    normaliseRun({ runId: 'r1', documentId: 'd1', event: 'checked', status, actions })!

  it.each<[string, ReturnType<typeof run>, ReturnType<typeof runView>]>([
    [
      'running',
      run('running', [
        { type: 'apply', status: 'done' },
        { type: 'note', status: 'skipped' },
        { type: 'dateNow', status: 'pending' },
      ]),
      { tone: 'wait', text: 'Сценарий выполняется: сделано 2 из 3' },
    ],
    ['queued without actions', run('queued', []), { tone: 'wait', text: 'Сценарий выполняется' }],
    [
      'a done status and a failed print',
      run('error', [
        { type: 'documentState', status: 'done' },
        { type: 'print', status: 'error', error: '  принтер выключен ' },
      ]),
      {
        tone: 'error',
        text: 'Сценарий: статус поставлен. Не получилось: печать не ушла — принтер выключен',
        failedRunId: 'r1',
      },
    ],
    [
      'nothing succeeded',
      run('done', [
        { type: 'apply', status: 'error' },
        { type: 'answer', status: 'error', params: { label: ' Вес ' } },
      ]),
      {
        tone: 'error',
        text: 'Сценарий не выполнен: документ не проведен; ответ «Вес» не записан',
        failedRunId: 'r1',
      },
    ],
    [
      'an error run without failed actions',
      run('error', []),
      { tone: 'error', text: 'Сценарий не выполнен: сервер не смог выполнить сценарий', failedRunId: 'r1' },
    ],
    [
      'everything done, sorted by idx',
      run('done', [
        { idx: 2, type: 'answer', status: 'done', params: { label: 'Способ' } },
        { idx: 1, type: 'linkedOrderState', status: 'skipped' },
        { idx: 0, type: 'custom', status: 'done' },
        { idx: 3, type: 'apply', status: 'lost' },
      ]),
      { tone: 'ok', text: 'Сценарий: действие выполнено, заказа нет, ответ «Способ» записан' },
    ],
    ['nothing to do', run('done', []), { tone: 'ok', text: 'Сценарий: делать было нечего' }],
  ])('%s', (_name, given, view) => {
    expect(runView(given)).toEqual(view)
  })

  it.each([
    [{ scenario: { runId: 'r1', queued: 3 } }, { runId: 'r1', queued: 3 }],
    [{ scenario: { runId: 'r1', queued: 0 } }, null],
    [{ scenario: { runId: '', queued: 2 } }, null],
    [{ scenario: 'r1' }, null],
    [{}, null],
  ])('a completion answer %j starts %j', (answer, started) => {
    expect(acceptCompletion(answer)).toEqual(started)
  })

  it('drops runs without an id or with an unknown status', () => {
    expect(normaliseRun({ runId: '', status: 'done' })).toBeNull()
    expect(normaliseRun({ runId: 'r', status: 'paused' })).toBeNull()
    expect(normaliseRun({ runId: 'r', status: 'done' }, 'd9')).toMatchObject({
      documentId: 'd9',
      actions: [],
    })
  })

  it.each([
    ['forbidden', '', 'Повторить сценарий может только администратор.'],
    ['not-found', '', 'Этот запуск уже не найден на сервере. Проверьте документ в МоемСкладе.'],
    ['invalid', 'x', 'Запуск уже не в ошибке — повторять нечего. Обновите документ.'],
    ['ms-error', 'МойСклад молчит', 'МойСклад молчит'],
  ])('a retry refused with %s', (code, message, text) => {
    expect(retryErrorText(new RefusalError(message, { code, message }))).toBe(text)
  })

  it('a retry without an answer', () => {
    expect(retryErrorText(new Error('timeout'))).toBe(
      'Нет ответа. Проверьте связь и нажмите «Повторить» еще раз.',
    )
  })
})

describe('watching a run', () => {
  afterEach(() => {
    vi.useRealTimers()
    vi.restoreAllMocks()
  })

  function fakeService(answers: (() => Promise<Record<string, unknown>>)[]) {
    let push: ((payload: Record<string, unknown>) => void) | null = null
    const polls: number[] = []
    const deps: WatchDeps = {
      onRunPush: (callback) => {
        push = callback
        return () => (push = null)
      },
      runStatus: () => {
        polls.push(Date.now())
        return (answers.shift() ?? (() => Promise.resolve({ runs: [{ runId: 'r1', status: 'running' }] })))()
      },
    }
    return { deps, polls, push: (p: Record<string, unknown>) => push?.(p), listening: () => push !== null }
  }

  it('gives up after a minute of a run still going, polling every five seconds after the last poll', async () => {
    vi.useFakeTimers()
    vi.spyOn(console, 'warn').mockImplementation(() => {})
    const service = fakeService([() => Promise.reject(new Error('timeout'))])
    const views: unknown[] = []
    watchScenarioRun('d1', 'r1', (v) => views.push(v), service.deps)
    await vi.advanceTimersByTimeAsync(59999)
    expect(service.polls).toHaveLength(11)
    expect(views.at(-1)).toEqual({ tone: 'wait', text: 'Сценарий выполняется' })
    await vi.advanceTimersByTimeAsync(1)
    expect(views.at(-1)).toEqual(STILL_RUNNING)
    expect(service.listening()).toBe(false)
    await vi.advanceTimersByTimeAsync(20000)
    expect(service.polls).toHaveLength(11)
    expect(console.warn).toHaveBeenCalledWith('[сценарий] статус запуска не получен:', expect.any(Error))
  })

  it('ends with a finished run from a push, ignores other runs, and shows nothing after a stop', async () => {
    vi.useFakeTimers()
    const service = fakeService([])
    const views: unknown[] = []
    watchScenarioRun('d1', 'r1', (v) => views.push(v), service.deps)
    service.push({ runId: 'other', status: 'done' })
    service.push({ runId: 'r1', status: 'done', actions: [{ type: 'apply', status: 'done' }] })
    expect(views).toEqual([{ tone: 'ok', text: 'Сценарий: документ проведен' }])
    expect(service.listening()).toBe(false)
    await vi.advanceTimersByTimeAsync(70000)
    expect(service.polls).toHaveLength(0)

    const stopped = fakeService([])
    const after: unknown[] = []
    const stop = watchScenarioRun('d1', 'r1', (v) => after.push(v), stopped.deps)
    stop()
    stopped.push({ runId: 'r1', status: 'done' })
    await vi.advanceTimersByTimeAsync(70000)
    expect(after).toEqual([])
  })
})
