// The withdrawal question a finish asks: the account's rule read with the
// session's marks and the ones the marking system found bad.
import { getFeatures } from '../auth/capabilities'
import type { WorkSession } from '../workplace/workSession'
import { withdrawAskBeforeFinish } from './withdrawalRules'

export interface WithdrawalQuestion {
  title: string
  text: string
  note?: string
  declineLabel: string
  confirmLabel: string
}

/** The question to ask before finishing, or null when it does not apply; the reasons are the bad marks' messages. */
export function withdrawalQuestion(
  session: WorkSession,
  reasons: readonly string[],
): WithdrawalQuestion | null {
  const question = withdrawAskBeforeFinish(
    getFeatures(),
    { marks: session.register.identities().length, bad: reasons.length, badReasons: reasons },
    session.document.type,
  )
  if (!question) return null
  const { title, text, note, confirm, decline } = question
  return { title, text, note, confirmLabel: confirm, declineLabel: decline }
}
