// Plugs the marking-code checks and the withdrawal into the rest of the
// application: identification switches the checks, the workplace queues
// codes and shows the answers, finishing asks the withdrawal question, the
// send queue remembers the outcome of a late delivery, and the frame listens
// for the service's withdrawal tasks and shows their question.
import WithdrawAskDialog from '../../views/marking/WithdrawAskDialog.vue'
import { configureAuthCollaborators } from '../auth/collaborators'
import { getFeatures } from '../auth/capabilities'
import { isRecord } from '../documents/records'
import { configureFinishing } from '../finishing/hooks'
import { configureFrameServices } from '../frame/services'
import { onQueuedDelivery, type SendQueueEntry } from '../queue/sendQueue'
import { configureWorkplace } from '../workplace/hooks'
import { badMarkReasons, watchMarkChecks } from './markCheckFeedback'
import { dropPendingMarkChecks, flushMarkChecks, queueMarkCheck, setMarkCheckOnScan } from './markCheckQueue'
import { listenWithdraw } from './withdrawAsk'
import { withdrawAskBeforeFinish, withdrawPayload } from './withdrawalRules'
import { rememberWithdrawOutcome } from './withdrawRecords'

/** The worker's answer a queued completion carries, or null when the worker was not asked. */
export function queuedWithdrawAnswer(entry: SendQueueEntry): boolean | null {
  const withdraw = entry.withdraw
  return isRecord(withdraw) && typeof withdraw.withdraw === 'boolean' ? withdraw.withdraw : null
}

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
    recordWithdrawal: (document, { answer, marks, withdraw, sent }) =>
      rememberWithdrawOutcome(document.number, answer, {
        type: document.type,
        marks,
        answer: withdraw,
        sent,
      }),
    flushMarkChecks: async () => flushMarkChecks(),
  })
  onQueuedDelivery((entry, answer) =>
    rememberWithdrawOutcome(entry.documentNumber, answer, {
      type: entry.documentType,
      marks: entry.items.reduce((sum, item) => sum + (item.marks?.length ?? 0), 0),
      answer: queuedWithdrawAnswer(entry),
      sent: true,
    }),
  )
  configureFrameServices({ installWithdrawalListeners: listenWithdraw, withdrawalDialog: WithdrawAskDialog })
}
