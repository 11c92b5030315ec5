// Scenario settings as the service sends and takes them, and the checks
// made before saving.
import {
  ACTION_INFO,
  ACTION_KEYS,
  EVENT_INFO,
  MAX_QUESTIONS,
  MAX_QUESTION_LABEL,
  MAX_QUESTION_STATES,
  SCENARIO_EVENTS,
  emptyScenarioSettings,
  nextQuestionId,
  offAction,
  type FinishQuestion,
  type ScenarioAction,
  type ScenarioActionKey,
  type ScenarioSettings,
} from './model'
import { asRecord, own, type Fields } from '../wire/fields'

function text(value: unknown): string {
  return typeof value === 'string' ? value : ''
}

const PLAIN_TYPES = new Set(['documentState', 'linkedOrderState', 'dateNow', 'attributes', 'apply', 'note'])

function keyOf(action: Fields): ScenarioActionKey | null {
  const type = own(action, 'type')
  if (typeof type === 'string' && PLAIN_TYPES.has(type)) return type as ScenarioActionKey
  if (type === 'print') {
    const kind = own(action, 'kind')
    if (kind === 'a4') return 'printA4'
    if (kind === 'boxLabel') return 'printBox'
  }
  return null
}

function readActions(list: unknown): ScenarioAction[] {
  const actions: ScenarioAction[] = []
  const seen = new Set<ScenarioActionKey>()
  for (const item of Array.isArray(list) ? list : []) {
    const fields = asRecord(item)
    const key = fields && keyOf(fields)
    if (!fields || !key || seen.has(key)) continue
    seen.add(key)
    actions.push({
      key,
      enabled: own(fields, 'enabled') !== false,
      stateId: text(own(fields, 'stateId')),
      collector: text(own(fields, 'collector')),
      checker: text(own(fields, 'checker')),
      boxes: text(own(fields, 'boxes')),
      templateId: text(own(fields, 'templateId')),
    })
  }
  for (const key of ACTION_KEYS) if (!seen.has(key)) actions.push(offAction(key))
  return actions
}

function readQuestions(list: unknown): FinishQuestion[] {
  const questions: FinishQuestion[] = []
  for (const item of Array.isArray(list) ? list : []) {
    const fields = asRecord(item)
    const type = fields && own(fields, 'type')
    if (!fields || (type !== 'state' && type !== 'attribute')) continue
    const id = own(fields, 'id')
    const stateIds = own(fields, 'stateIds')
    questions.push({
      id: typeof id === 'string' && id !== '' ? id : nextQuestionId(questions.map((q) => q.id)),
      type,
      label: text(own(fields, 'label')),
      stateIds: Array.isArray(stateIds) ? stateIds.filter((s) => typeof s === 'string') : [],
      attributeId: text(own(fields, 'attributeId')),
      required: own(fields, 'required') === true,
    })
  }
  return questions.slice(0, MAX_QUESTIONS)
}

/** The settings from the service's block; anything unreadable gives the empty settings. */
export function normaliseScenarioSettings(block: unknown): ScenarioSettings {
  const fields = asRecord(block)
  const settings = emptyScenarioSettings()
  if (!fields) return settings
  const events = asRecord(own(fields, 'events')) ?? {}
  for (const event of SCENARIO_EVENTS) {
    const given = asRecord(own(events, event)) ?? {}
    settings.events[event] = readActions(own(given, 'actions'))
    settings.ask[event] = readQuestions(own(given, 'ask'))
  }
  settings.configured = own(fields, 'configured') === true
  return settings
}

function chosen(action: ScenarioAction): boolean {
  return [action.stateId, action.collector, action.checker, action.boxes, action.templateId].some(
    (v) => v !== '',
  )
}

function serviceForm(action: ScenarioAction): Fields {
  let form: Fields
  switch (action.key) {
    case 'documentState':
    case 'linkedOrderState':
      form = { type: action.key, stateId: action.stateId }
      break
    case 'attributes':
      form = { type: 'attributes' }
      for (const key of ['collector', 'checker', 'boxes'] as const) if (action[key]) form[key] = action[key]
      break
    case 'printBox':
      form = { type: 'print', kind: 'boxLabel' }
      break
    case 'printA4':
      form = { type: 'print', kind: 'a4', templateId: action.templateId }
      break
    default:
      form = { type: action.key }
  }
  if (!action.enabled) form.enabled = false
  return form
}

function questionForm(q: FinishQuestion): Fields {
  return q.type === 'state'
    ? { id: q.id, type: q.type, label: q.label.trim(), stateIds: q.stateIds, required: q.required }
    : { id: q.id, type: q.type, label: q.label.trim(), attributeId: q.attributeId, required: q.required }
}

/** The block sent for saving. */
export function serialiseScenarioSettings(settings: ScenarioSettings): {
  events: Record<string, { actions: Fields[]; ask: Fields[] }>
} {
  const events: Record<string, { actions: Fields[]; ask: Fields[] }> = {}
  for (const event of SCENARIO_EVENTS) {
    events[event] = {
      actions: settings.events[event].filter((a) => a.enabled || chosen(a)).map(serviceForm),
      ask: settings.ask[event].map(questionForm),
    }
  }
  return { events }
}

/** Every problem that stops saving, the checked event first. */
export function validateScenarioSettings(settings: ScenarioSettings): string[] {
  const problems: string[] = []
  for (const event of SCENARIO_EVENTS) {
    const name = EVENT_INFO[event].label
    for (const action of settings.events[event]) {
      if (!action.enabled) continue
      if ((action.key === 'documentState' || action.key === 'linkedOrderState') && !action.stateId)
        problems.push(`${name}: выберите статус для действия «${ACTION_INFO[action.key].label}»`)
      if (action.key === 'attributes' && !action.collector && !action.checker && !action.boxes)
        problems.push(`${name}: выберите хотя бы одно поле для исполнителей или коробок`)
      if (action.key === 'printA4' && !action.templateId)
        problems.push(`${name}: выберите печатную форму для накладной А4`)
    }
    settings.ask[event].forEach((q, i) => {
      const prefix = `${name}: вопрос ${i + 1}`
      const label = q.label.trim()
      if (!label) problems.push(`${prefix} — впишите подпись, которую увидит сотрудник`)
      else if (label.length > MAX_QUESTION_LABEL)
        problems.push(`${prefix} — подпись длиннее ${MAX_QUESTION_LABEL} символов`)
      if (q.type === 'state' && q.stateIds.length === 0)
        problems.push(`${prefix} — выберите хотя бы один статус`)
      if (q.type === 'state' && q.stateIds.length > MAX_QUESTION_STATES)
        problems.push(`${prefix} — не больше ${MAX_QUESTION_STATES} статусов`)
      if (q.type === 'attribute' && !q.attributeId) problems.push(`${prefix} — выберите поле документа`)
    })
    if (settings.ask[event].length > MAX_QUESTIONS)
      problems.push(`${name}: вопросов не больше ${MAX_QUESTIONS}`)
  }
  return problems
}
