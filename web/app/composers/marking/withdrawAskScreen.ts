// The state of the service's question about withdrawing a document's codes:
// the question with its title and text, or their defaults when the service
// gave none, the document's number, and the worker's answer on its way.
import { computed, reactive, watch } from 'vue'
import {
  NOT_SENT_TEXT,
  sendWithdrawAnswer,
  WithdrawAnswerRefused,
  withdrawAskState,
  withdrawDocumentNumber,
} from '../../marking/withdrawAsk'
import { screenAction } from '../shared/screenAction'

/** The worker's answer on its way; its error line belongs to the question it answers. */
export const withdrawReply = screenAction((e) =>
  e instanceof WithdrawAnswerRefused ? e.message : NOT_SENT_TEXT,
)
watch(
  () => withdrawAskState.question,
  () => (withdrawReply.error = ''),
  { flush: 'sync' },
)

export async function answerWithdrawAsk(confirm: boolean): Promise<void> {
  if (withdrawAskState.question) await withdrawReply.run(() => sendWithdrawAnswer(confirm))
}

export function useWithdrawAskScreen() {
  const question = computed(() => withdrawAskState.question)
  const title = computed(() => question.value?.question?.trim() || 'Вывести коды из оборота?')
  const text = computed(
    () =>
      question.value?.message?.trim() ||
      'Сервер просит подтвердить вывод кодов из оборота по этому документу.',
  )
  const number = computed(() =>
    question.value ? withdrawDocumentNumber(question.value.documentNumber, question.value.documentId) : null,
  )

  return reactive({
    question,
    title,
    text,
    number,
    reply: withdrawReply,
    answer: answerWithdrawAsk,
  })
}
