// What one answer of a download run means for the run.
import type { Reply } from '../realtime'

export const PAGE_SIZE = 1000
export const PAGE_LIMIT = 300
export const TOO_SOON_RETRIES = 6
export const DEFAULT_PAUSE_S = 60
/** A longer pause asked by the service would stall the run for hours. */
export const MAX_PAUSE_S = 600
export const RATE_TEXT = 'МойСклад не успевает отвечать — попробуйте позже'
export const NO_ANSWER_TEXT = 'справочник не ответил'

export type SyncStep =
  { kind: 'wait'; seconds: number } | { kind: 'fail'; text: string } | { kind: 'next' } | { kind: 'done' }

/** retries: "too-soon" answers already waited for in a row. */
export function decideSyncStep(answer: Reply, retries: number): SyncStep {
  if (answer.errorCode === 'too-soon') {
    if (retries >= TOO_SOON_RETRIES) return { kind: 'fail', text: RATE_TEXT }
    const asked = typeof answer.retryAfterSec === 'number' ? answer.retryAfterSec : 0
    const seconds = Number.isFinite(asked) && asked > 0 ? Math.min(asked, MAX_PAUSE_S) : DEFAULT_PAUSE_S
    return { kind: 'wait', seconds }
  }
  if (answer.error || answer.errorCode) {
    return {
      kind: 'fail',
      text: typeof answer.error === 'string' && answer.error ? answer.error : NO_ANSWER_TEXT,
    }
  }
  if (typeof answer.cursor === 'string' && answer.cursor !== '') return { kind: 'next' }
  return { kind: 'done' }
}

/** The answer's own explanation of a failure, when it gives one. */
export function answerMessage(answer: Reply): string {
  return typeof answer.message === 'string' ? answer.message.trim() : ''
}
