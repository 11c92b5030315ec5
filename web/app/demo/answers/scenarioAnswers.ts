// Demo answers of the account's settings blocks (control settings, quantity
// editing, scenarios), the finishing questions and the scenario runs.
import { isRecord } from '../../wire/fields'
import { controlSettingsToSend, normaliseControlSettings } from '../../documents/controlSettings'
import { readRoles, type Role } from '../../documents/roles'
import { useRolesStore } from '../../documents/rolesStore'
import { emitLocalPush } from '../../realtime'
import { useDemoStore } from '../demoStore'
import { block } from '../switches'
import { text, type AnswerTable, type Reply, wireCopy } from './answerTable'

export const RUN_SHOWN_AFTER_MS = 1200
export const FAILED_RUN_TEXT = 'МойСклад не ответил'

interface RunAction {
  idx: number
  type: string
  status: 'done' | 'error'
  attempts: number
  error: string
  params?: { label: string }
}

export interface DemoRun {
  runId: string
  documentId: string
  event: string
  status: 'done' | 'error'
  actions: RunAction[]
}

export interface DemoSettings {
  scenarios: Reply
  editQuantity: Reply
  runs: Map<string, DemoRun>
}

let settings: DemoSettings = freshSettings()

function rolesSwitch(): Reply {
  return useDemoStore().switches.roles ?? {}
}

function freshSettings(): DemoSettings {
  return { scenarios: {}, editQuantity: {}, runs: new Map() }
}

/** What the demo's settings and runs are now, to be kept across a reload of the page. */
export function demoSettingsCopy(): DemoSettings {
  return settings
}

/** The settings and runs of a demo that came back with the page. */
export function putBackDemoSettings(saved: DemoSettings): void {
  settings = saved
}

/** Back to what the switches say; at every start of a demo. */
export function resetDemoSettings(): void {
  const roles = rolesSwitch()
  settings = {
    scenarios: wireCopy(block(block(roles, 'scenarios'), 'block')),
    editQuantity: wireCopy(block(roles, 'editQuantity')),
    runs: new Map(),
  }
}

const QUESTIONS: Reply[] = [
  {
    id: 'q1',
    type: 'state',
    label: 'Способ доставки',
    required: true,
    options: [
      { id: 'st-d1', name: 'СДЭК', color: 15106326 },
      { id: 'st-d2', name: 'Почта', color: 40863 },
      { id: 'st-d3', name: 'Самовывоз', color: 3329330 },
    ],
  },
  { id: 'q2', type: 'attribute', label: 'Вес, кг', required: false, valueType: 'double' },
]

function questionsOn(): boolean {
  return block(rolesSwitch(), 'scenarios').finishQuestions === true
}

function enabledActions(event: string): string[] {
  const events = block(settings.scenarios, 'events')
  const actions = block(events, event).actions
  if (!Array.isArray(actions)) return []
  return actions.filter((a) => isRecord(a) && a.enabled !== false && text(a.type)).map((a) => text(a.type))
}

function answeredLabels(event: string, answers: unknown): string[] {
  if (!isRecord(answers) || event !== 'checked' || !questionsOn()) return []
  return QUESTIONS.filter((q) => Object.hasOwn(answers, text(q.id))).map((q) => text(q.label))
}

/** The run a finished document starts; null when the event has nothing to do. */
export function completionRun(documentId: string, role: Role | null, answers: unknown): DemoRun | null {
  const event = role === 'checker' ? 'checked' : 'collected'
  const types = enabledActions(event)
  const labels = answeredLabels(event, answers)
  if (types.length === 0 && labels.length === 0) return null
  const actions: RunAction[] = [
    ...types.map((type, idx): RunAction => ({ idx, type, status: 'done', attempts: 1, error: '' })),
    ...labels.map((label, i): RunAction => ({
      idx: types.length + i,
      type: 'answer',
      status: 'done',
      attempts: 1,
      error: '',
      params: { label },
    })),
  ]
  const run: DemoRun = { runId: `demo-run-${documentId}`, documentId, event, status: 'done', actions }
  if (block(rolesSwitch(), 'scenarios').failFirstRun === true) {
    const last = actions[actions.length - 1]!
    last.status = 'error'
    last.error = FAILED_RUN_TEXT
    run.status = 'error'
  }
  settings.runs.set(run.runId, run)
  const shown = wireCopy(run)
  setTimeout(() => emitLocalPush('scenarioRun.push', { ...shown }), RUN_SHOWN_AFTER_MS)
  return run
}

function settingsGet(payload: Reply): Reply {
  const blocks = Array.isArray(payload.blocks) ? payload.blocks : ['roles']
  const answer: Reply = {}
  if (blocks.includes('roles')) answer.roles = { ...useRolesStore().settings }
  if (blocks.includes('editQuantity')) answer.editQuantity = wireCopy(settings.editQuantity)
  if (blocks.includes('scenarios')) answer.scenarios = wireCopy(settings.scenarios)
  return answer
}

function settingsSet(payload: Reply): Reply {
  if (isRecord(payload.roles)) {
    const saved = normaliseControlSettings({
      ...controlSettingsToSend(normaliseControlSettings(payload.roles)),
      configured: true,
    })
    useRolesStore().settings = saved
    return { roles: { ...saved } }
  }
  if (isRecord(payload.editQuantity)) {
    settings.editQuantity = { roles: readRoles(payload.editQuantity.roles), configured: true }
    return { editQuantity: wireCopy(settings.editQuantity) }
  }
  if (isRecord(payload.scenarios)) {
    settings.scenarios = { ...wireCopy(payload.scenarios), configured: true }
    return { scenarios: wireCopy(settings.scenarios) }
  }
  return {}
}

function retry(payload: Reply): Reply {
  const run = settings.runs.get(text(payload.runId))
  if (!run) return { errorCode: 'not-found', error: 'Запуск не найден' }
  run.status = 'done'
  for (const action of run.actions) {
    action.status = 'done'
    action.error = ''
    action.attempts += 1
  }
  const shown = wireCopy(run)
  setTimeout(() => emitLocalPush('scenarioRun.push', { ...shown }), RUN_SHOWN_AFTER_MS)
  return { runId: run.runId }
}

export const scenarioAnswers: AnswerTable = {
  finishQuestions: (payload) =>
    payload.event === 'checked' && questionsOn() ? { questions: wireCopy(QUESTIONS) } : { questions: [] },
  accountSettingsGet: settingsGet,
  accountSettingsSet: settingsSet,
  scenarioRunStatus: (payload) => ({
    runs: [...settings.runs.values()]
      .filter((r) => r.documentId === text(payload.documentId))
      .map((r) => wireCopy(r)),
  }),
  scenarioRetry: retry,
}
