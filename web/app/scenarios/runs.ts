// A scenario run as the service reports it, and the line the worker sees.
import { boundedText } from '../wire/textBounds'
import { actionNoun } from './model'
import { asRecord, own } from '../wire/fields'

export type RunStatus = 'queued' | 'running' | 'done' | 'error'
export type ActionStatus = 'pending' | 'running' | 'done' | 'error' | 'skipped'

export interface RunAction {
  idx: number
  type: string
  status: ActionStatus
  attempts: number
  error: string
  label?: string
}

export interface ScenarioRun {
  runId: string
  documentId: string
  event: string
  status: RunStatus
  actions: RunAction[]
}

export interface ScenarioRunView {
  tone: 'wait' | 'ok' | 'error'
  text: string
  failedRunId?: string
}

const RUN_STATUSES = new Set(['queued', 'running', 'done', 'error'])
const ACTION_STATUSES = new Set(['pending', 'running', 'done', 'error', 'skipped'])

function readAction(value: unknown, position: number): RunAction | null {
  const fields = asRecord(value)
  const status = fields && own(fields, 'status')
  if (!fields || typeof status !== 'string' || !ACTION_STATUSES.has(status)) return null
  const idx = own(fields, 'idx')
  const attempts = own(fields, 'attempts')
  const error = own(fields, 'error')
  const type = own(fields, 'type')
  const action: RunAction = {
    idx: typeof idx === 'number' && Number.isFinite(idx) ? idx : position,
    type: typeof type === 'string' ? boundedText(type, 'short') : '',
    status: status as ActionStatus,
    attempts: typeof attempts === 'number' && Number.isFinite(attempts) ? attempts : 0,
    error: typeof error === 'string' ? boundedText(error.trim(), 'message') : '',
  }
  const params = asRecord(own(fields, 'params'))
  const label = params && own(params, 'label')
  if (typeof label === 'string' && label.trim()) action.label = boundedText(label.trim(), 'name')
  return action
}

/** The run of an answer or a push; none when it has no run id or an unknown status. */
export function normaliseRun(value: unknown, documentId = ''): ScenarioRun | null {
  const fields = asRecord(value)
  if (!fields) return null
  const runId = own(fields, 'runId')
  const status = own(fields, 'status')
  if (typeof runId !== 'string' || runId === '' || typeof status !== 'string' || !RUN_STATUSES.has(status))
    return null
  const given = own(fields, 'documentId')
  const event = own(fields, 'event')
  const list = own(fields, 'actions')
  const actions = (Array.isArray(list) ? list : [])
    .map((a, i) => readAction(a, i))
    .filter((a) => a !== null)
    .sort((a, b) => a.idx - b.idx)
  return {
    runId: boundedText(runId, 'short'),
    documentId: typeof given === 'string' && given !== '' ? boundedText(given, 'short') : documentId,
    event: typeof event === 'string' ? boundedText(event, 'short') : '',
    status: status as RunStatus,
    actions,
  }
}

const TEXTS: Readonly<Record<string, { done: string; error: string; skipped: string }>> = {
  documentState: { done: 'статус поставлен', error: 'статус не поставлен', skipped: 'статус не указан' },
  linkedOrderState: { done: 'заказ переведен', error: 'заказ не переведен', skipped: 'заказа нет' },
  dateNow: { done: 'дата обновлена', error: 'дата не обновлена', skipped: 'дата не менялась' },
  attributes: { done: 'поля заполнены', error: 'поля не заполнены', skipped: 'поля не заданы' },
  apply: { done: 'документ проведен', error: 'документ не проведен', skipped: 'проведение пропущено' },
  print: { done: 'печать ушла', error: 'печать не ушла', skipped: 'печать пропущена' },
  note: {
    done: 'отметка в комментарии добавлена',
    error: 'отметка в комментарии не добавлена',
    skipped: 'отметка в комментарии не нужна',
  },
  answer: { done: 'ответ записан', error: 'ответ не записан', skipped: 'ответ не записан' },
}
const OTHER = { done: 'действие выполнено', error: 'действие не выполнено', skipped: 'действие пропущено' }

export function actionText(action: RunAction): string {
  if (action.type === 'answer' && action.label) {
    const written = action.status === 'done' || action.status === 'running' || action.status === 'pending'
    return written ? `ответ «${action.label}» записан` : `ответ «${action.label}» не записан`
  }
  const texts = Object.hasOwn(TEXTS, action.type) ? TEXTS[action.type]! : OTHER
  if (action.status === 'skipped') return texts.skipped
  return action.status === 'error' ? texts.error : texts.done
}

export function runView(run: ScenarioRun): ScenarioRunView {
  const n = run.actions.length
  if (run.status !== 'done' && run.status !== 'error') {
    const d = run.actions.filter((a) => a.status === 'done' || a.status === 'skipped').length
    return {
      tone: 'wait',
      text: n > 0 ? `Сценарий выполняется: сделано ${d} из ${n}` : 'Сценарий выполняется',
    }
  }
  const done = run.actions.filter((a) => a.status === 'done' || a.status === 'skipped').map(actionText)
  const failed = run.actions.filter((a) => a.status === 'error')
  if (failed.length > 0 || run.status === 'error') {
    const failures =
      failed.length > 0
        ? failed.map((a) => (a.error ? `${actionText(a)} — ${a.error}` : actionText(a))).join('; ')
        : 'сервер не смог выполнить сценарий'
    const text =
      done.length > 0
        ? `Сценарий: ${done.join(', ')}. Не получилось: ${failures}`
        : `Сценарий не выполнен: ${failures}`
    return { tone: 'error', text, failedRunId: run.runId }
  }
  return {
    tone: 'ok',
    text: done.length > 0 ? `Сценарий: ${done.join(', ')}` : 'Сценарий: делать было нечего',
  }
}

export function queuedView(queued: number): ScenarioRunView {
  return { tone: 'wait', text: `Сценарий: ${queued} ${actionNoun(queued)} в очереди` }
}

/** The run a completion answer started, when it queued any action. */
export function acceptCompletion(answer: { scenario?: unknown }): { runId: string; queued: number } | null {
  const scenario = asRecord(answer.scenario)
  if (!scenario) return null
  const runId = own(scenario, 'runId')
  const queued = own(scenario, 'queued')
  if (typeof runId !== 'string' || runId === '' || typeof queued !== 'number' || !(queued > 0)) return null
  return { runId, queued }
}
