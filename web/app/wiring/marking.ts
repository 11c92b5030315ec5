// Plugs the marking-code checks and the withdrawal into the rest of the
// application: identification switches the checks, finishing asks the
// withdrawal question, and every queued or delivered finish remembers its
// outcome.
import { configureAuthCollaborators } from '../auth/collaborators'
import { getFeatures } from '../auth/capabilities'
import { configureFinishing } from '../finishing/hooks'
import { isDemoMode } from '../realtime'
import { withdrawAnswerOf } from '../queue/delivery'
import { onSettled } from '../queue/finishRecord'
import { badMarkReasons } from '../marking/markCheckFeedback'
import { flushMarkChecks, setMarkCheckOnScan } from '../marking/markCheckQueue'
import { withdrawAskBeforeFinish, withdrawPayload } from '../marking/withdrawalRules'
import { dropWithdrawWords, rememberWithdrawOutcome } from '../marking/withdrawRecords'
import { onStorageFull } from '../storage/roomMaking'

export function installMarking(): void {
  configureAuthCollaborators({ setMarkCheckOnScan })
  onStorageFull(dropWithdrawWords)
  configureFinishing({
    withdrawalQuestion(session) {
      const reasons = badMarkReasons(session)
      const question = withdrawAskBeforeFinish(
        getFeatures(),
        { marks: session.register.identities().length, bad: reasons.length, badReasons: reasons },
        session.document.type,
      )
      if (!question) return null
      const { title, text, note, confirm, decline } = question
      return { title, text, note, confirmLabel: confirm, declineLabel: decline }
    },
    withdrawPayload: (_session, answer) => withdrawPayload(answer),
    flushMarkChecks: async () => flushMarkChecks(),
  })
  // Every finish queued or delivered, by whatever road; a demo completion
  // withdraws nothing from circulation and does not overwrite the last real
  // outcome.
  onSettled((entry, outcome) => {
    if (outcome.kind === 'refused' || isDemoMode()) return
    const sent = outcome.kind === 'delivered'
    rememberWithdrawOutcome(entry.documentNumber, sent ? outcome.answer : {}, {
      type: entry.documentType,
      marks: entry.markIdentities.length,
      answer: withdrawAnswerOf(entry.withdraw) ?? null,
      sent,
    })
  })
}
