// How a finishing question is shown: its colour dot, field kind and hint.
import type { AttributeQuestion, StateOption } from '../../app/documents/finishQuestions'

export function optionColor(option: StateOption): string {
  const value = option.color === undefined ? NaN : Number(option.color)
  if (Number.isInteger(value) && value >= 0 && value <= 0xffffff)
    return '#' + value.toString(16).padStart(6, '0')
  return '#9ca3af'
}

export function fieldHint(question: AttributeQuestion): { placeholder: string; inputmode: string } {
  switch (question.valueType) {
    case 'long':
      return { placeholder: 'Целое число', inputmode: 'numeric' }
    case 'double':
      return { placeholder: 'Число, можно с запятой', inputmode: 'decimal' }
    case 'string':
      return { placeholder: 'Не длиннее 255 символов', inputmode: 'text' }
    default:
      return { placeholder: '', inputmode: 'text' }
  }
}

/** Height of the shortfall rows' list: 150 px a row, at most 38% of the window. */
export function rowsHeight(rows: number, windowHeight = globalThis.innerHeight || 700): number {
  return Math.max(150, Math.min(rows * 150, Math.floor(windowHeight * 0.38)))
}
