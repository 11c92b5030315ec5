// Plugs the marking-code checks and the withdrawal into the rest of the
// application: identification switches the checks, the workplace queues
// codes and shows the answers, finishing asks the withdrawal question, every
// queued or delivered finish remembers its outcome, and the frame listens for
// the service's withdrawal tasks.
import { configureAuthCollaborators } from '../auth/collaborators'
import { getFeatures } from '../auth/capabilities'
import { configureFinishing } from '../finishing/hooks'
import { configureFrameServices, frameServices } from '../frame/services'
import { withdrawAnswerOf } from '../queue/delivery'
import { onSettled } from '../queue/finishRecord'
import { configureWorkplace } from '../workplace/hooks'
import { badMarkReasons, watchMarkChecks } from '../marking/markCheckFeedback'
import {
  dropPendingMarkChecks,
  flushMarkChecks,
  queueMarkCheck,
  setMarkCheckOnScan,
} from '../marking/markCheckQueue'
import { listenWithdraw } from '../marking/withdrawAsk'
import { withdrawAskBeforeFinish, withdrawPayload } from '../marking/withdrawalRules'
import { rememberWithdrawOutcome } from '../marking/withdrawRecords'

export function installMarking(): void {
  configureAuthCollaborators({ setMarkCheckOnScan })
  configureWorkplace({
    queueMarkCheck: (code) => void queueMarkCheck(code),
    dropPendingMarkChecks,
    watchMarkChecks: (session) => watchMarkChecks(session),
  })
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
    if (outcome.kind === 'refused' || frameServices.isDemoMode()) return
    const sent = outcome.kind === 'delivered'
    rememberWithdrawOutcome(entry.documentNumber, sent ? outcome.answer : {}, {
      type: entry.documentType,
      marks: entry.markIdentities.length,
      answer: withdrawAnswerOf(entry.withdraw) ?? null,
      sent,
    })
  })
  configureFrameServices({ installWithdrawalListeners: listenWithdraw })
}
