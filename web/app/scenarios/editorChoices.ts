// What the scenario editor offers to choose: the reference lists grouped by
// entity, the fields of each action, and new questions.
import { MS_DOC_TYPE_NAMES, type MsDocType } from '../documents/msDocTypes'
import {
  MAX_QUESTIONS,
  QUESTION_FIELD_TYPES,
  nextQuestionId,
  type FinishQuestion,
  type ScenarioAction,
  type ScenarioActionKey,
} from './model'
import type { ScenarioRefItem, ScenarioReference } from './reference'

/** The order entity groups appear in. */
export const ENTITY_ORDER: readonly MsDocType[] = [
  'demand',
  'customerorder',
  'move',
  'salesreturn',
  'supply',
  'internalorder',
]

export interface ChoiceGroup {
  entity: MsDocType
  label: string
  items: ScenarioRefItem[]
}

type Lists = Partial<Record<MsDocType, ScenarioRefItem[]>>

/** Groups in entity order, only those with items left after the filter. */
export function groupedChoices(
  lists: Lists,
  keep: (item: ScenarioRefItem) => boolean = () => true,
  entities: readonly MsDocType[] = ENTITY_ORDER,
): ChoiceGroup[] {
  return entities
    .map((entity) => ({
      entity,
      label: MS_DOC_TYPE_NAMES[entity],
      items: (lists[entity] ?? []).filter(keep),
    }))
    .filter((group) => group.items.length > 0)
}

export type ActionField = 'stateId' | 'collector' | 'checker' | 'boxes' | 'templateId'

export interface ActionChoice {
  field: ActionField
  label: string
  empty: string
  /** "Владелец" offered first, the service's own value "owner". */
  owner: boolean
  groups: ChoiceGroup[]
}

export const OWNER = { value: 'owner', label: 'Владелец' } as const

/** The choices a switched-on action shows; actions without choices give none. */
export function actionChoices(key: ScenarioActionKey, reference: ScenarioReference): ActionChoice[] {
  const states = groupedChoices(reference.states)
  const fields = groupedChoices(reference.attributes)
  switch (key) {
    case 'documentState':
      return [{ field: 'stateId', label: 'Статус', empty: 'Выберите статус', owner: false, groups: states }]
    case 'linkedOrderState':
      return [
        {
          field: 'stateId',
          label: 'Статус заказа',
          empty: 'Выберите статус',
          owner: false,
          groups: groupedChoices(reference.states, undefined, ['customerorder']),
        },
      ]
    case 'attributes':
      return [
        { field: 'collector', label: 'Кто собирал', empty: 'Не записывать', owner: true, groups: fields },
        { field: 'checker', label: 'Кто проверял', empty: 'Не записывать', owner: true, groups: fields },
        { field: 'boxes', label: 'Число коробок', empty: 'Не записывать', owner: false, groups: fields },
      ]
    case 'printA4':
      return [
        {
          field: 'templateId',
          label: 'Печатная форма',
          empty: 'Выберите форму',
          owner: false,
          groups: groupedChoices(reference.templates),
        },
      ]
    default:
      return []
  }
}

/** A chosen value none of the choices holds (the service's "owner" aside). */
export function isOrphanChoice(choice: ActionChoice, action: ScenarioAction): boolean {
  const value = action[choice.field]
  if (value === '' || (choice.owner && value === OWNER.value)) return false
  return !choice.groups.some((group) => group.items.some((item) => item.id === value))
}

/** The fields an attribute question may fill. */
export function questionFieldGroups(reference: ScenarioReference): ChoiceGroup[] {
  const allowed: readonly string[] = QUESTION_FIELD_TYPES
  return groupedChoices(
    reference.attributes,
    (item) => item.type !== undefined && allowed.includes(item.type),
  )
}

export function canAddQuestion(questions: readonly FinishQuestion[]): boolean {
  return questions.length < MAX_QUESTIONS
}

export function newQuestion(
  type: FinishQuestion['type'],
  questions: readonly FinishQuestion[],
): FinishQuestion {
  return {
    id: nextQuestionId(questions.map((q) => q.id)),
    type,
    label: '',
    stateIds: [],
    attributeId: '',
    required: false,
  }
}

/** Checking a status appends it, unchecking removes it. */
export function toggledStateIds(stateIds: readonly string[], id: string, on: boolean): string[] {
  if (on) return stateIds.includes(id) ? [...stateIds] : [...stateIds, id]
  return stateIds.filter((s) => s !== id)
}
