// The latest word about withdrawal, kept for the settings section: what the
// service answered to the last finished document, and how its last task ended.
// Both are copies of the service's words, cut to their fields' lengths when
// read, shown for a month at most, and the first thing given up when the
// store is full: the send queue's room comes first.
import type { CompletionAnswer } from '../documents/completeDocument'
import type { StoredWithdrawNotice, WithdrawNotice, WithdrawOutcome } from './withdrawalRules'
import { workStorage } from '../storage/workStorage'

export const OUTCOME_KEY = 'vn_withdraw_outcome'
export const NOTICE_KEY = 'vn_withdraw_notice'
/** How long a word about withdrawal is shown: a task's answer is due within a day. */
export const WITHDRAW_WORD_LIFETIME_MS = 30 * 24 * 60 * 60 * 1000

/** Gives up the kept words when the store is full; true when there were any. */
export function dropWithdrawWords(storage: Storage): boolean {
  const held = storage.getItem(OUTCOME_KEY) !== null || storage.getItem(NOTICE_KEY) !== null
  storage.removeItem(OUTCOME_KEY)
  storage.removeItem(NOTICE_KEY)
  return held
}

function fresh(stored: Record<string, unknown> | null, now: number): Record<string, unknown> | null {
  return stored && typeof stored.at === 'number' && now - stored.at <= WITHDRAW_WORD_LIFETIME_MS
    ? stored
    : null
}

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

export function lastWithdrawOutcome(now = Date.now()): WithdrawOutcome | null {
  const stored = fresh(readJson(OUTCOME_KEY), now)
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

export function lastWithdrawNotice(now = Date.now()): StoredWithdrawNotice | null {
  const stored = fresh(readJson(NOTICE_KEY), now)
  return stored ? (stored as unknown as StoredWithdrawNotice) : null
}
