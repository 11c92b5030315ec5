// The rules of finishing a document: progress, the finish button, what the
// finishing dialog must ask, and the items sent to the service.
import { DOCUMENT_REFUSAL_CODES, RefusalError, errorTextOf, refusalText } from '../realtime'
import type { ControlSettings } from './controlSettings'
import type { DocumentPosition, Shortfall } from './records'
import type { Role } from './roles'
import { pluralRu } from '../words/plural'

/** A position as finishing sees it. */
export interface CompletionInput {
  assortmentId: string
  name: string
  required: number
  checked: number
  /** The ordered quantity in checker mode. */
  ordered?: number
  marks: string[]
}

export interface CompletedPosition {
  positionId: string
  quantity: number
  marks: string[]
  ordered?: number
  shortfall?: Shortfall
}

export const SHORTFALL_COMMENT_MAX = 200
export const BOXES_INVALID_TEXT = 'Количество коробок — целое число больше нуля.'

/** The service has decided; sending the same request again will not help. */
export const knownRefusalCodes = DOCUMENT_REFUSAL_CODES

export function isKnownRefusal(e: unknown): e is RefusalError {
  return e instanceof RefusalError && knownRefusalCodes.has(e.info.code)
}

/** A failed step of a document as the worker reads it; "reason-required" names its position. */
export function completionRefusalText(
  e: unknown,
  positions: readonly DocumentPosition[],
  unanswered = '',
): string {
  return errorTextOf(e, {
    unanswered,
    otherwise(info) {
      const named = info.positionId ? positions.find((p) => p.assortmentId === info.positionId) : undefined
      return refusalText(info, named ? { positionName: named.name } : {})
    },
  })
}

export function toCompletionInput(position: DocumentPosition, marks: string[] = []): CompletionInput {
  const input: CompletionInput = {
    assortmentId: position.assortmentId,
    name: position.name,
    required: position.required,
    checked: position.checked,
    marks,
  }
  if (position.orderedQuantity !== undefined) input.ordered = position.orderedQuantity
  return input
}

export function orderedOf(position: Pick<CompletionInput, 'ordered' | 'required'>): number {
  return position.ordered ?? position.required
}

export interface Progress {
  done: number
  total: number
  remaining: number
}

export function progress(positions: readonly Pick<DocumentPosition, 'required' | 'checked'>[]): Progress {
  const counted = positions.filter((p) => p.required > 0)
  const done = counted.filter((p) => p.checked >= p.required).length
  return { done, total: counted.length, remaining: counted.length - done }
}

export function isComplete(p: Progress): boolean {
  return p.remaining <= 0
}

export function progressPercent(p: Pick<Progress, 'done' | 'total'>): number {
  return p.total === 0 ? 0 : Math.round((p.done * 100) / p.total)
}

export interface FinishButton {
  enabled: boolean
  label: string
  withShortfall: boolean
}

export function finishButton(input: {
  rolesOn: boolean
  role: Role | null
  complete: boolean
  remaining: number
  canClose: boolean
  startPending: boolean
}): FinishButton {
  const left = `Осталось ${input.remaining} позиций`
  const checker = input.role === 'checker'
  if (!input.rolesOn)
    return {
      enabled: input.complete,
      label: input.complete ? '✅ Завершить проверку' : left,
      withShortfall: false,
    }
  if (input.startPending) return { enabled: false, label: 'Сначала начните сборку', withShortfall: false }
  if (input.complete)
    return {
      enabled: true,
      label: checker ? '✅ Завершить проверку' : '✅ Завершить сборку',
      withShortfall: false,
    }
  if (input.canClose)
    return {
      enabled: true,
      label: checker ? 'Завершить с расхождениями' : 'Завершить с недобором',
      withShortfall: true,
    }
  return { enabled: false, label: left, withShortfall: false }
}

export function shortPositions<T extends Pick<CompletionInput, 'checked' | 'ordered' | 'required'>>(
  positions: readonly T[],
): T[] {
  return positions.filter((p) => p.checked < orderedOf(p))
}

export function needsFinishingDialog(
  role: Role | null,
  positions: readonly CompletionInput[],
  settings: Pick<ControlSettings, 'requireBoxes'>,
): boolean {
  if (!role) return false
  return shortPositions(positions).length > 0 || (role === 'checker' && settings.requireBoxes)
}

/** A whole number above 0, digits only after trimming; none otherwise. */
export function boxCount(text: string): number | undefined {
  const trimmed = text.trim()
  if (!/^\d+$/.test(trimmed)) return undefined
  const value = Number(trimmed)
  return Number.isSafeInteger(value) && value > 0 ? value : undefined
}

export interface FinishCheck {
  ok: boolean
  missingReason: string[]
  boxesInvalid: boolean
}

export function finishCheck(input: {
  role: Role | null
  positions: readonly CompletionInput[]
  shortfalls: Readonly<Record<string, Shortfall | undefined>>
  boxes: string
  settings: Pick<ControlSettings, 'shortfallReasonRequired' | 'requireBoxes'>
}): FinishCheck {
  // A checker's required holds what was collected: agreeing with the collector needs no new reason.
  const missingReason = input.settings.shortfallReasonRequired
    ? input.positions
        .filter((p) => p.checked < p.required)
        .filter(
          (p) =>
            !(
              Object.hasOwn(input.shortfalls, p.assortmentId) &&
              input.shortfalls[p.assortmentId]?.reason.trim()
            ),
        )
        .map((p) => p.assortmentId)
    : []
  const boxesInvalid =
    input.role === 'checker' && input.settings.requireBoxes && boxCount(input.boxes) === undefined
  return { ok: missingReason.length === 0 && !boxesInvalid, missingReason, boxesInvalid }
}

/** The dialog's message after the worker pressed "Завершить" once; null when all is well. */
export function finishCheckText(check: FinishCheck): string | null {
  if (check.missingReason.length > 0) return refusalText({ code: 'reason-required', message: '' })
  if (check.boxesInvalid) return BOXES_INVALID_TEXT
  return null
}

export function completedItems(
  positions: readonly CompletionInput[],
  role: Role | null,
  shortfalls: Readonly<Record<string, Shortfall | undefined>>,
): CompletedPosition[] {
  return positions.map((p) => {
    const item: CompletedPosition = { positionId: p.assortmentId, quantity: p.checked, marks: [...p.marks] }
    if (!role) return item
    const ordered = orderedOf(p)
    item.ordered = ordered
    const entered = Object.hasOwn(shortfalls, p.assortmentId) ? shortfalls[p.assortmentId] : undefined
    if (p.checked < ordered && entered) {
      const reason = entered.reason.trim()
      const comment = entered.comment.trim()
      if (reason || comment) item.shortfall = { reason, comment }
    }
    return item
  })
}

export function finishingDialogText(input: {
  role: Role | null
  short: number
  total: number
  reasonRequired: boolean
  requireBoxes: boolean
  questions: boolean
}): { title: string; text: string } {
  const checker = input.role === 'checker'
  const asksBoxes = checker && input.requireBoxes
  if (input.short === 0 && !asksBoxes) {
    return {
      title: checker ? 'Завершить проверку?' : 'Завершить документ?',
      text: input.questions ? 'Ответьте на вопросы, чтобы завершить.' : 'Действие нельзя отменить.',
    }
  }
  if (checker) {
    const parts: string[] = []
    if (input.short > 0) {
      const noun = pluralRu(input.short, ['позиции', 'позициям', 'позициям'])
      parts.push(
        `По ${input.short} ${noun} из ${input.total} пересчитано меньше заказанного.` +
          (input.reasonRequired ? ' Укажите причину у каждой.' : ' Причину можно указать.'),
      )
    }
    if (asksBoxes) parts.push('Укажите, сколько получилось коробок.')
    return { title: 'Завершить проверку?', text: parts.join(' ') || 'Действие нельзя отменить.' }
  }
  const noun = pluralRu(input.total, ['позиции', 'позиций', 'позиций'])
  return {
    title: 'Завершить с недобором?',
    text:
      `Не собрано полностью: ${input.short} из ${input.total} ${noun}.` +
      (input.reasonRequired
        ? ' Укажите причину у каждой.'
        : ' Причину можно указать — так проще потом разобраться.'),
  }
}
