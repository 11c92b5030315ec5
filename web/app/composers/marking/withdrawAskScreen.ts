// The state of the service's question about withdrawing a document's codes:
// the question with its title and text, or their defaults when the service
// gave none, the document's number, and the worker's answer on its way.
import { computed, reactive } from 'vue'
import {
  answerWithdrawAsk,
  withdrawAskState,
  withdrawDocumentNumber,
  withdrawReply,
} from '../../marking/withdrawAsk'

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
