// Plugs the marking-code checks and the withdrawal into the rest of the
// application: identification switches the checks, and every queued or
// delivered finish remembers its outcome.
import { configureAuthCollaborators } from '../auth/collaborators'
import { isDemoMode } from '../realtime'
import { withdrawAnswerOf } from '../queue/delivery'
import { onSettled } from '../queue/finishRecord'
import { setMarkCheckOnScan } from '../marking/markCheckQueue'
import { dropWithdrawWords, rememberWithdrawOutcome } from '../marking/withdrawRecords'
import { onStorageFull } from '../storage/roomMaking'

export function installMarking(): void {
  configureAuthCollaborators({ setMarkCheckOnScan })
  onStorageFull(dropWithdrawWords)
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
