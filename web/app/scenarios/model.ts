// A scenario: what the service does in the inventory system after a worker
// collected or checked a document, and the questions the worker answers
// when finishing.
import type { Role } from '../documents/roles'
import { pluralRu } from '../words/plural'

export const SCENARIO_EVENTS = ['checked', 'collected'] as const
export type ScenarioEvent = (typeof SCENARIO_EVENTS)[number]

export const EVENT_INFO: Readonly<Record<ScenarioEvent, { label: string; description: string }>> = {
  checked: { label: 'После проверки', description: 'Когда контролер завершил проверку документа' },
  collected: {
    label: 'После сборки',
    description: 'Когда сборщик закрыл сборку (без ролей — обычное завершение документа)',
  },
}

export function eventOfRole(role: Role | null | undefined): ScenarioEvent {
  return role === 'checker' ? 'checked' : 'collected'
}

export const ACTION_KEYS = [
  'documentState',
  'linkedOrderState',
  'dateNow',
  'attributes',
  'apply',
  'printBox',
  'printA4',
  'note',
] as const
export type ScenarioActionKey = (typeof ACTION_KEYS)[number]

export const ACTION_INFO: Readonly<Record<ScenarioActionKey, { label: string; hint: string }>> = {
  documentState: {
    label: 'Статус документа',
    hint: 'Сверх статуса, который ставится по настройкам контроля',
  },
  linkedOrderState: {
    label: 'Статус заказа покупателя',
    hint: 'Если у документа нет связанного заказа, действие пропускается',
  },
  dateNow: { label: 'Дата документа — сейчас', hint: 'В документе будет время выполнения сценария' },
  attributes: {
    label: 'Исполнители и коробки в дополнительные поля',
    hint: 'Кто собрал, кто проверил и сколько коробок',
  },
  apply: { label: 'Провести документ', hint: 'Документ станет проведенным' },
  printBox: { label: 'Печать этикетки на коробку', hint: 'Уйдет на принтер рабочего места контролера' },
  printA4: {
    label: 'Печать накладной А4',
    hint: 'Печатная форма МоегоСклада уйдет на принтер А4 рабочего места контролера',
  },
  note: {
    label: 'Отметка в комментарии документа',
    hint: 'В конец комментария допишется строка: когда, кто собрал и кто проверил — так в истории МоегоСклада видно, что сборка прошла',
  },
}

export interface ScenarioAction {
  key: ScenarioActionKey
  enabled: boolean
  stateId: string
  collector: string
  checker: string
  boxes: string
  templateId: string
}

export const MAX_QUESTIONS = 5
export const MAX_QUESTION_LABEL = 60
export const MAX_QUESTION_STATES = 20
export const QUESTION_TYPE_LABELS = { state: 'Статус документа', attribute: 'Дополнительное поле' } as const
export const QUESTION_FIELD_TYPES = ['long', 'double', 'string', 'text', 'boolean'] as const
export const QUESTIONS_EXPLAINED =
  'Сотрудник ответит на них в окне завершения, а ответ сразу попадет в документ в МоемСкладе.'

export interface FinishQuestion {
  id: string
  type: 'state' | 'attribute'
  label: string
  stateIds: string[]
  attributeId: string
  required: boolean
}

export interface ScenarioSettings {
  events: Record<ScenarioEvent, ScenarioAction[]>
  ask: Record<ScenarioEvent, FinishQuestion[]>
  configured: boolean
}

export function offAction(key: ScenarioActionKey): ScenarioAction {
  return { key, enabled: false, stateId: '', collector: '', checker: '', boxes: '', templateId: '' }
}

export function emptyScenarioSettings(): ScenarioSettings {
  return {
    events: { checked: ACTION_KEYS.map(offAction), collected: ACTION_KEYS.map(offAction) },
    ask: { checked: [], collected: [] },
    configured: false,
  }
}

/** The first q-number not taken yet, counting from 1. */
export function nextQuestionId(taken: readonly string[]): string {
  for (let n = 1; ; n++) if (!taken.includes(`q${n}`)) return `q${n}`
}

/** "действие", "действия" or "действий" for the number. */
export function actionNoun(n: number): string {
  return pluralRu(n, ['действие', 'действия', 'действий'])
}

export function eventSummary(actions: readonly ScenarioAction[]): string {
  const n = actions.filter((a) => a.enabled).length
  return n === 0 ? 'Ничего не делается' : `Включено: ${n} ${actionNoun(n)}`
}

/** Swaps the action with its neighbour; a move beyond either end changes nothing. */
export function moveAction(actions: readonly ScenarioAction[], index: number, by: -1 | 1): ScenarioAction[] {
  const target = index + by
  const moved = [...actions]
  if (index < 0 || index >= moved.length || target < 0 || target >= moved.length) return moved
  ;[moved[index], moved[target]] = [moved[target]!, moved[index]!]
  return moved
}
