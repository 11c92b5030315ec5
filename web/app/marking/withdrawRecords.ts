// The latest word about withdrawal, kept for the settings section: what the
// service answered to the last finished document, and how its last task ended.
import type { CompletionAnswer } from '../documents/completeDocument'
import type { StoredWithdrawNotice, WithdrawNotice, WithdrawOutcome } from './withdrawalRules'
import { workStorage } from '../storage/workStorage'

export const OUTCOME_KEY = 'vn_withdraw_outcome'
export const NOTICE_KEY = 'vn_withdraw_notice'

export interface OutcomeContext {
  type: string
  marks: number
  answer: boolean | null
  sent: boolean
}

function readJson(key: string): Record<string, unknown> | null {
  try {
    const value: unknown = JSON.parse(workStorage().getItem(key) ?? 'null')
    return value !== null && typeof value === 'object' && !Array.isArray(value)
      ? (value as Record<string, unknown>)
      : null
  } catch {
    return null
  }
}

export function rememberWithdrawOutcome(
  number: string,
  answer: CompletionAnswer,
  context?: OutcomeContext,
  now = Date.now(),
): void {
  if (!context && answer.withdrawQueued === undefined && !answer.withdrawNote) return
  const outcome: WithdrawOutcome = {
    at: now,
    number,
    queued: answer.withdrawQueued,
    note: answer.withdrawNote,
    ...context,
  }
  console.log('[вывод]', JSON.stringify(outcome))
  try {
    workStorage().setItem(OUTCOME_KEY, JSON.stringify(outcome))
  } catch (e) {
    console.warn('[вывод] не удалось запомнить ответ сервера:', e)
  }
}

export function lastWithdrawOutcome(): WithdrawOutcome | null {
  const stored = readJson(OUTCOME_KEY)
  return stored && typeof stored.number === 'string' ? (stored as unknown as WithdrawOutcome) : null
}

export function rememberWithdrawNotice(
  notice: WithdrawNotice,
  number: string | null,
  now = Date.now(),
): void {
  const stored: StoredWithdrawNotice = { at: now, ...notice, number }
  try {
    workStorage().setItem(NOTICE_KEY, JSON.stringify(stored))
  } catch (e) {
    console.warn('[вывод] не удалось запомнить исход:', e)
  }
}

export function lastWithdrawNotice(): StoredWithdrawNotice | null {
  const stored = readJson(NOTICE_KEY)
  return stored && typeof stored.at === 'number' ? (stored as unknown as StoredWithdrawNotice) : null
}
