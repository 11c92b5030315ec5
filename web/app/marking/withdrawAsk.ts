// The service's own questions about withdrawal tasks and its notices about
// how they ended. A question stays on screen over everything until the
// worker answers it or the service closes the task; it lives only in the page.
import { reactive } from 'vue'
import { completedMap } from '../documents/completedDocs'
import { command, onPush, refusalReply, type Reply } from '../realtime'
import { rememberWithdrawNotice } from './withdrawRecords'
import type { WithdrawAsk, WithdrawNotice } from './withdrawalRules'
import { boundedText, type TextKind } from '../wire/textBounds'

export const NOT_SENT_TEXT =
  'Ответ не ушел — проверьте связь и попробуйте еще раз. Срок ответа сутки, так что время есть.'

export const withdrawAskState = reactive({
  question: null as WithdrawAsk | null,
})

/** The service took the answer and said no; its message is the worker's line. */
export class WithdrawAnswerRefused extends Error {}

function optionalText(value: unknown, kind: TextKind = 'short'): string | undefined {
  return typeof value === 'string' ? boundedText(value, kind) : undefined
}

function taskIdOf(value: unknown): string {
  return typeof value === 'string' || typeof value === 'number' ? boundedText(value, 'short') : ''
}

/** What a push looks like in the log: its keys and the first words of its texts, never a whole megabyte. */
function logged(payload: Reply): string {
  return JSON.stringify(payload, (_key, value: unknown) =>
    typeof value === 'string' ? boundedText(value, 'short') : value,
  ).slice(0, 2000)
}

/** The number of a document the service names: its own, or the one finished here. */
export function withdrawDocumentNumber(documentNumber?: string, documentId?: string): string | null {
  if (documentNumber) return documentNumber
  if (!documentId) return null
  return completedMap().get(documentId)?.doc?.number || null
}

export function receiveWithdrawAsk(payload: Reply): void {
  console.log('[вывод] вопрос с сервера:', logged(payload))
  const taskId = taskIdOf(payload.taskId)
  if (!taskId) {
    console.log('[вывод] вопрос без задачи — показывать не на чем')
    return
  }
  withdrawAskState.question = {
    taskId,
    question: optionalText(payload.question, 'message'),
    message: optionalText(payload.message, 'message'),
    documentId: optionalText(payload.documentId),
    documentNumber: optionalText(payload.documentNumber),
  }
}

export function receiveWithdrawNotice(payload: Reply): void {
  console.log('[вывод] исход с сервера:', logged(payload))
  const notice: WithdrawNotice = {
    taskId: taskIdOf(payload.taskId),
    state: optionalText(payload.state) ?? '',
    message: optionalText(payload.message, 'message'),
    documentId: optionalText(payload.documentId),
  }
  if (notice.taskId && withdrawAskState.question?.taskId === notice.taskId) withdrawAskState.question = null
  rememberWithdrawNotice(notice, withdrawDocumentNumber(undefined, notice.documentId))
}

function answerText(reply: Readonly<Reply>): { ok: boolean; text: string } {
  if (reply.error) return { ok: false, text: `Ответ не принят: ${boundedText(reply.error, 'message')}` }
  const message = typeof reply.message === 'string' ? boundedText(reply.message.trim(), 'message') : ''
  if (message) return { ok: true, text: message }
  if (reply.queued) return { ok: true, text: 'Ответ принят: коды уйдут на вывод из оборота.' }
  return { ok: true, text: 'Ответ записан: коды остаются в обороте.' }
}

/**
 * The worker's answer: true for "Вывести", false for "Не выводить". Fails only
 * while its question is still open: with `WithdrawAnswerRefused`, or with what
 * kept the answer from going out.
 */
export async function sendWithdrawAnswer(confirm: boolean): Promise<void> {
  const question = withdrawAskState.question
  if (!question) return
  const stillOpen = () => withdrawAskState.question?.taskId === question.taskId
  let reply: Readonly<Reply>
  try {
    // A refusal is the service's answer too, read by the same rule.
    reply = await command('czWithdrawConfirm', { taskId: question.taskId, confirm }).catch(refusalReply)
  } catch (e) {
    console.warn('[вывод] ответ не ушел:', e)
    // A question that has gone meanwhile has no line to tell it on.
    if (stillOpen()) throw e
    return
  }
  const { ok, text } = answerText(reply)
  if (ok) {
    if (stillOpen()) withdrawAskState.question = null
    console.log('[вывод] ответ принят:', text)
  } else if (stillOpen()) throw new WithdrawAnswerRefused(text)
}

let stopListening: (() => void) | null = null

/** Run on every connection: the service's questions and notices reach this page. */
export function listenWithdraw(): void {
  stopListening?.()
  const stops = [
    onPush('czWithdrawAsk.push', receiveWithdrawAsk),
    onPush('czWithdrawNotice.push', receiveWithdrawNotice),
  ]
  stopListening = () => stops.forEach((stop) => stop())
}
