// Finishing the open document: questions and dialogs in their order, the
// completion sent to the service, and the send queue when it cannot go out.
import { reactive } from 'vue'
import { currentAccountName } from '../accounts/currentAccount'
import {
  completedItems,
  completionRefusalText,
  finishButton,
  isKnownRefusal,
  needsFinishingDialog,
  progress,
  toCompletionInput,
  type CompletionInput,
  type FinishButton,
} from '../documents/completion'
import { fetchFinishQuestions, type FinishQuestion } from '../documents/finishQuestions'
import { isStage, type Shortfall } from '../documents/records'
import { canCloseShort, type Role } from '../documents/roles'
import { documentAccess } from '../documents/access'
import { useRolesStore } from '../documents/rolesStore'
import { markCompleted, summaryOf } from '../queue/completedDocs'
import { dropQueuedDocument, enqueueDocument, type NewQueueEntry } from '../queue/sendQueue'
import { noteSending, sendingSettled } from '../queue/sendingRecord'
import { RefusalError, ServerRejectedError, isTimeout, refusalText, completeDocument } from '../realtime'
import { useSettingsStore } from '../settings/settingsStore'
import { playError, playSuccess } from '../sounds/soundEngine'
import { vibrateError } from '../sounds/haptics'
import { recordSentMarks } from '../workplace/markHistory'
import type { WorkSession } from '../workplace/workSession'
import { finishingHooks, type WithdrawalQuestion } from './hooks'

export const AUTO_FINISH_DELAY_MS = 400
export const QUEUED_TEXT = '📦 Документ сохранен на устройстве и уйдет сам, как появится связь.'
export const QUEUE_FAILED_TEXT = 'Не удалось отправить и сохранить. Не выходите из документа, проверьте связь'
export const QUESTIONS_FAILED_TEXT = 'Не удалось загрузить вопросы. Проверьте связь и нажмите «Повторить».'
export const MS_ERROR_TEXT =
  'МойСклад сейчас не отвечает, поэтому вопросы не загрузились. Попробуйте еще раз.'

export function queuedNote(e: unknown): string {
  if (e instanceof ServerRejectedError) {
    const message = e.message.trim().replace(/[.\s]+$/, '')
    if (message)
      return `⚠️ Сервер не принял документ: ${message}. Документ сохранен на устройстве, отправим повторно.`
  }
  return QUEUED_TEXT
}

export interface FinishResult {
  shortfalls: Record<string, Shortfall>
  boxes?: number
  answers?: Record<string, string | number | boolean>
  answeredLabels?: string[]
}

type Dialog = 'finish' | 'withdraw' | 'confirm' | null

export class FinishFlow {
  readonly state = reactive({
    running: false,
    busy: false,
    dialog: null as Dialog,
    error: null as string | null,
    queued: false,
    queuedNote: '',
    questions: null as FinishQuestion[] | null,
    questionsLoading: false,
    questionsError: null as string | null,
    invalidIds: [] as string[],
    withdrawal: null as WithdrawalQuestion | null,
  })
  /** The worker's answer to the withdrawal question; undefined until asked and answered. */
  private withdrawAnswer: boolean | undefined
  private autoTimer: ReturnType<typeof setTimeout> | undefined

  constructor(
    private readonly session: WorkSession,
    private readonly goBack: () => void,
  ) {}

  private get rolesOn(): boolean {
    return useRolesStore().state.enabled
  }

  get role(): Role | null {
    return this.rolesOn ? useRolesStore().state.activeRole : null
  }

  inputs(): CompletionInput[] {
    return this.session.positions.map((p) =>
      toCompletionInput(p, [...this.session.register.marksOf(p.assortmentId)]),
    )
  }

  counters(): { done: number; total: number; remaining: number } {
    const document = this.session.document
    if (this.rolesOn) return progress(document.products)
    const done = document.checkedPositions
    return { done, total: document.totalPositions, remaining: document.totalPositions - done }
  }

  button(): FinishButton {
    const roles = useRolesStore()
    const { remaining } = this.counters()
    const access = documentAccess(roles.state, this.session.document, roles.settings)
    return finishButton({
      rolesOn: this.rolesOn,
      role: this.role,
      complete: remaining <= 0,
      remaining,
      canClose: canCloseShort(roles.state),
      startPending: this.rolesOn && !this.session.checking && access.canStart && access.startFirst,
    })
  }

  private dialogNeeded(): boolean {
    return this.role !== null && needsFinishingDialog(this.role, this.inputs(), useRolesStore().settings)
  }

  async loadQuestions(): Promise<void> {
    const state = this.state
    state.questions = null
    state.questionsError = null
    state.invalidIds = []
    state.questionsLoading = true
    try {
      const document = this.session.document
      state.questions = await fetchFinishQuestions(document.id, document.type, this.role)
    } catch (e) {
      if (!isTimeout(e)) {
        console.warn('[вопросы] не загрузились:', e)
        state.questionsError = questionsErrorText(e)
      }
    } finally {
      state.questionsLoading = false
    }
  }

  /** The finish button, or the automatic finish after the last scan. */
  async start(auto = false): Promise<void> {
    if (this.state.running) return
    this.state.running = true
    try {
      await this.loadQuestions()
      const questions = this.state.questions?.length ?? 0
      if ((!auto && this.dialogNeeded()) || questions > 0 || this.state.questionsError) {
        this.state.error = null
        this.state.dialog = 'finish'
        return
      }
      if (auto) {
        await this.complete()
        return
      }
      if (!this.rolesOn && this.withdrawAnswer === undefined) {
        const question = finishingHooks.withdrawalQuestion(this.session)
        if (question) {
          this.state.withdrawal = question
          this.state.dialog = 'withdraw'
          return
        }
      }
      await this.confirmOrComplete()
    } finally {
      this.state.running = false
    }
  }

  private async confirmOrComplete(): Promise<void> {
    if (useSettingsStore().work.confirmOnComplete) this.state.dialog = 'confirm'
    else await this.complete()
  }

  async answerWithdrawal(answer: boolean): Promise<void> {
    this.withdrawAnswer = answer
    this.state.dialog = null
    await this.confirmOrComplete()
  }

  /** Called after each counted scan and each plus/minus. */
  autoTrigger(): void {
    if (!useSettingsStore().work.autoComplete) return
    if (this.counters().remaining > 0 || !this.button().enabled) return
    clearTimeout(this.autoTimer)
    this.autoTimer = setTimeout(() => {
      // An undo meanwhile leaves something to do again.
      if (this.counters().remaining > 0 || !this.button().enabled) return
      void this.start(!(this.role !== null && this.dialogNeeded()))
    }, AUTO_FINISH_DELAY_MS)
  }

  async complete(result?: FinishResult): Promise<void> {
    const session = this.session
    const document = session.document
    const state = this.state
    await finishingHooks.flushMarkChecks()
    state.busy = true
    state.error = null
    state.invalidIds = []
    const role = this.role ?? undefined
    const boxes = role === 'checker' ? result?.boxes : undefined
    const answers = result?.answers
    const withdrawAnswer = this.withdrawAnswer ?? null
    const withdraw = finishingHooks.withdrawPayload(session, withdrawAnswer)
    const identities = session.register.identities()
    // "Повторить" after the document was queued is the same finish: the
    // service must not take the queued copy and the retry for two.
    if (!state.queued) session.timeline.completedAt = Date.now()
    const items = completedItems(this.inputs(), this.role, result?.shortfalls ?? {})
    const entry: NewQueueEntry = {
      documentId: document.id,
      documentNumber: document.number,
      documentType: document.type,
      items,
      timeline: { ...session.timeline },
      withdraw,
      role,
      boxes,
      answers,
      markIdentities: identities,
    }
    await noteSending({ entry, by: currentAccountName(), summary: summaryOf(document), role })
    try {
      const answer = await completeDocument({
        documentId: document.id,
        type: document.type,
        items,
        timeline: entry.timeline,
        withdraw,
        role,
        boxes,
        answers,
      })
      // Written down before anything else, so a crash from here on cannot
      // make the worker finish a document the service has already done.
      await this.markFinished(role)
      await sendingSettled(document.id)
      finishingHooks.recordWithdrawal(document, {
        answer,
        marks: identities.length,
        withdraw: withdrawAnswer,
        sent: true,
      })
      // A completion queued earlier for this document must not go out again.
      void dropQueuedDocument(document.id)
      if (role)
        useRolesStore().markStageAfterComplete(
          document.id,
          role,
          isStage(answer.stage) ? answer.stage : undefined,
        )
      recordSentMarks(identities)
      session.forgetProgress()
      playSuccess()
      state.dialog = null
      await finishingHooks.documentCompleted(document)
      if (!finishingHooks.scenarioStarted(session, answer, result?.answeredLabels ?? [])) this.goBack()
    } catch (e) {
      console.warn('[DocumentWork] ошибка завершения:', e)
      if (isKnownRefusal(e)) this.showRefusal(e)
      else await this.queue(e, entry, withdrawAnswer)
      await sendingSettled(document.id)
      if (state.dialog === null) state.dialog = 'confirm'
      vibrateError()
      playError()
    } finally {
      state.busy = false
    }
  }

  private async markFinished(role: Role | undefined): Promise<void> {
    const document = this.session.document
    document.status = 'completed'
    await markCompleted(document.id, currentAccountName(), summaryOf(document), role)
  }

  private showRefusal(e: RefusalError): void {
    this.state.error = completionRefusalText(e, this.session.positions)
    if (e.info.code === 'answers-invalid') {
      this.state.invalidIds = [...(e.info.missing ?? []), ...(e.info.wrong ?? [])].map(String)
    }
  }

  private async queue(e: unknown, entry: NewQueueEntry, withdrawAnswer: boolean | null): Promise<void> {
    const document = this.session.document
    if (!(await enqueueDocument(entry))) {
      this.state.error = QUEUE_FAILED_TEXT
      return
    }
    this.state.queued = true
    this.state.queuedNote = queuedNote(e)
    this.state.error = null
    finishingHooks.recordWithdrawal(document, {
      answer: {},
      marks: entry.markIdentities.length,
      withdraw: withdrawAnswer,
      sent: false,
    })
    await this.markFinished(entry.role)
    if (entry.role) useRolesStore().markStageAfterComplete(document.id, entry.role)
  }

  /** "Понятно" after the document was queued. */
  acknowledge(): void {
    this.session.forgetProgress()
    this.state.dialog = null
    this.goBack()
  }

  cancel(): void {
    this.state.dialog = null
  }

  stop(): void {
    clearTimeout(this.autoTimer)
  }
}

function questionsErrorText(e: unknown): string {
  if (e instanceof RefusalError) {
    if (e.info.code === 'ms-error') return e.info.message || MS_ERROR_TEXT
    return refusalText(e.info)
  }
  return QUESTIONS_FAILED_TEXT
}
