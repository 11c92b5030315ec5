// The scenario's questions asked when a document is finished, and the
// checks of the worker's answers.
import { isRecord, own } from '../wire/fields'
import { TEXT_LIMITS, cutText } from '../wire/textBounds'
import { command, useSocketStore } from '../realtime'
import type { Role } from './roles'

export interface StateOption {
  id: string
  name: string
  color?: string
}

export type AttributeType = 'long' | 'double' | 'string' | 'text' | 'boolean'

interface QuestionBase {
  id: string
  label: string
  required: boolean
}

export interface StateQuestion extends QuestionBase {
  type: 'state'
  options: StateOption[]
  current: string
}

export interface AttributeQuestion extends QuestionBase {
  type: 'attribute'
  valueType: AttributeType
  current?: string | boolean | number
}

export type FinishQuestion = StateQuestion | AttributeQuestion
export type Answer = string | boolean | undefined
export type Answers = Record<string, Answer>

const VALUE_TYPES = new Set<AttributeType>(['long', 'double', 'string', 'text', 'boolean'])

function readOptions(value: unknown): StateOption[] {
  if (!Array.isArray(value)) return []
  const options: StateOption[] = []
  for (const item of value) {
    if (!isRecord(item)) continue
    const id = own(item, 'id')
    if (typeof id !== 'string' || id === '') continue
    const name = own(item, 'name')
    const shown = typeof name === 'string' && name.trim() ? name : id
    const option: StateOption = { id, name: cutText(shown, TEXT_LIMITS.name) }
    const color = own(item, 'color')
    if (typeof color === 'string') option.color = color
    options.push(option)
  }
  return options
}

export function readQuestions(answer: unknown): FinishQuestion[] {
  const list = isRecord(answer) ? own(answer, 'questions') : undefined
  if (!Array.isArray(list)) return []
  const seen = new Set<string>()
  const questions: FinishQuestion[] = []
  for (const item of list) {
    if (!isRecord(item)) continue
    const id = own(item, 'id')
    const label = own(item, 'label')
    if (typeof id !== 'string' || id === '' || typeof label !== 'string' || !label.trim() || seen.has(id))
      continue
    const base = { id, label: cutText(label, TEXT_LIMITS.name), required: own(item, 'required') === true }
    const type = own(item, 'type')
    const current = own(item, 'current')
    if (type === 'state') {
      const options = readOptions(own(item, 'options'))
      if (options.length === 0) continue
      questions.push({ ...base, type, options, current: typeof current === 'string' ? current : '' })
    } else if (type === 'attribute') {
      const valueType = own(item, 'valueType')
      if (typeof valueType !== 'string' || !VALUE_TYPES.has(valueType as AttributeType)) continue
      const question: AttributeQuestion = { ...base, type, valueType: valueType as AttributeType }
      if (
        typeof current === 'string' ||
        typeof current === 'boolean' ||
        (typeof current === 'number' && Number.isFinite(current))
      )
        question.current = current
      questions.push(question)
    } else continue
    seen.add(id)
  }
  return questions
}

export function initialAnswers(questions: readonly FinishQuestion[]): Answers {
  const answers: Answers = {}
  for (const q of questions) {
    if (q.type === 'state') {
      if (q.options.some((o) => o.id === q.current)) answers[q.id] = q.current
    } else if (q.current !== undefined) {
      answers[q.id] = typeof q.current === 'boolean' ? q.current : String(q.current)
    }
  }
  return answers
}

/** A click on an option: chosen again, an optional question is cleared. */
export function chooseOption(answers: Answers, question: StateQuestion, optionId: string): Answers {
  const next = { ...answers }
  if (answers[question.id] === optionId && !question.required) delete next[question.id]
  else next[question.id] = optionId
  return next
}

function isBlank(answer: Answer): boolean {
  return answer === undefined || (typeof answer === 'string' && answer.trim() === '')
}

const LONG = /^-?\d+$/
const DOUBLE = /^-?(\d+(\.\d*)?|\.\d+)$/

function valueOf(question: FinishQuestion, answer: Answer): string | number | boolean | undefined {
  if (question.type === 'state')
    return typeof answer === 'string' && question.options.some((o) => o.id === answer) ? answer : undefined
  if (question.valueType === 'boolean') return typeof answer === 'boolean' ? answer : undefined
  if (typeof answer !== 'string') return undefined
  const text = answer.trim()
  switch (question.valueType) {
    case 'long': {
      const n = Number(text)
      return LONG.test(text) && Number.isSafeInteger(n) ? n : undefined
    }
    case 'double': {
      const dotted = text.replace(',', '.')
      return DOUBLE.test(dotted) ? Number(dotted) : undefined
    }
    case 'string':
      return text.length <= 255 ? text : undefined
    default:
      return text.length <= 4096 ? text : undefined
  }
}

export interface AnswersCheck {
  ok: boolean
  missing: string[]
  wrong: string[]
  /** Every valid answer by question id, numbers as numbers, texts trimmed. */
  values: Record<string, string | number | boolean>
  /** Labels of the answered questions, for the scenario run. */
  answeredLabels: string[]
}

export function checkAnswers(questions: readonly FinishQuestion[], answers: Answers): AnswersCheck {
  const check: AnswersCheck = { ok: true, missing: [], wrong: [], values: {}, answeredLabels: [] }
  for (const q of questions) {
    const answer = Object.hasOwn(answers, q.id) ? answers[q.id] : undefined
    if (isBlank(answer)) {
      if (q.required) check.missing.push(q.id)
      continue
    }
    const value = valueOf(q, answer)
    if (value === undefined) {
      check.wrong.push(q.id)
      continue
    }
    check.values[q.id] = value
    check.answeredLabels.push(q.label)
  }
  check.ok = check.missing.length === 0 && check.wrong.length === 0
  return check
}

export function finishEvent(role: Role | null): 'checked' | 'collected' {
  return role === 'checker' ? 'checked' : 'collected'
}

/** Asks the service for the questions of the finishing event; only while connected. */
export async function fetchFinishQuestions(
  documentId: string,
  type: string,
  role: Role | null,
): Promise<FinishQuestion[]> {
  if (!useSocketStore().reachable) return []
  return readQuestions(await command('finishQuestions', { documentId, type, event: finishEvent(role) }))
}
