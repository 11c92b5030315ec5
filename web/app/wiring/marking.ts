// Plugs the marking-code checks and the withdrawal into the rest of the
// application: identification switches the checks, finishing asks the
// withdrawal question, and every delivered finish remembers its outcome.
import { configureAuthCollaborators } from '../auth/collaborators'
import { getFeatures } from '../auth/capabilities'
import { configureFinishing, finishingHooks } from '../finishing/hooks'
import { isDemoMode } from '../realtime'
import { onDelivered, withdrawAnswerOf } from '../queue/delivery'
import { badMarkReasons } from '../marking/markCheckFeedback'
import { flushMarkChecks, setMarkCheckOnScan } from '../marking/markCheckQueue'
import { withdrawAskBeforeFinish, withdrawPayload } from '../marking/withdrawalRules'
import { rememberWithdrawOutcome } from '../marking/withdrawRecords'

export function installMarking(): void {
  configureAuthCollaborators({ setMarkCheckOnScan })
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
    // A demo completion withdraws nothing from circulation.
    recordWithdrawal: (document, { answer, marks, withdraw, sent }) => {
      if (isDemoMode()) return
      rememberWithdrawOutcome(document.number, answer, { type: document.type, marks, answer: withdraw, sent })
    },
    flushMarkChecks: async () => flushMarkChecks(),
  })
  // Every finish that got through, by whatever road; through the finishing
  // hook, so that a demo does not overwrite the last real outcome.
  onDelivered((entry, answer) =>
    finishingHooks.recordWithdrawal(
      { number: entry.documentNumber, type: entry.documentType },
      {
        answer,
        marks: entry.markIdentities.length,
        withdraw: withdrawAnswerOf(entry.withdraw) ?? null,
        sent: true,
      },
    ),
  )
}
