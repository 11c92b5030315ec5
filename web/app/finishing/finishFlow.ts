// Finishing the open document: questions and dialogs in their order, the
// completion sent to the service, and the send queue when it cannot go out.
import { reactive } from 'vue'
import { currentAccountName } from '../accounts/currentAccount'
import {
  completedItems,
  completionRefusalText,
  finishButton,
  needsFinishingDialog,
  toCompletionInput,
  type CompletionInput,
  type FinishButton,
} from '../documents/completion'
import { fetchFinishQuestions, type FinishQuestion } from '../documents/finishQuestions'
import type { Shortfall } from '../documents/records'
import { canCloseShort, type Role } from '../documents/roles'
import { documentAccess } from '../documents/access'
import { useDocumentStore } from '../documents/documentStore'
import { useRolesStore } from '../documents/rolesStore'
import { completedIds, summaryOf } from '../documents/completedDocs'
import { flushMarkChecks } from '../marking/markCheckQueue'
import { withdrawalQuestion, type WithdrawalQuestion } from '../marking/withdrawalQuestion'
import { withdrawPayload } from '../marking/withdrawalRules'
import { documentCompleted } from '../ozon/documentCompleted'
import { finishDocument, type Finish } from '../queue/finish'
import { acknowledgeQueued } from '../queue/finishRecord'
import { RestoreNotAnsweringError, earlierFinishTime } from '../queue/restoration'
import type { NewQueueEntry } from '../queue/sendQueue'
import {
  RefusalError,
  ServerRejectedError,
  errorTextOf,
  isTimeout,
  refusalText,
  useSocketStore,
} from '../realtime'
import { type CompletionAnswer } from '../documents/completeDocument'
import { useSettingsStore } from '../settings/settingsStore'
import { playError, playSuccess } from '../sounds/soundEngine'
import { vibrateError } from '../sounds/haptics'
import type { WorkSession } from '../workplace/workSession'

export const AUTO_FINISH_DELAY_MS = 400
export const QUEUED_TEXT = '📦 Документ сохранен на устройстве и уйдет сам, как появится связь.'
export const QUEUE_FAILED_TEXT = 'Не удалось отправить и сохранить. Не выходите из документа, проверьте связь'
export const QUESTIONS_FAILED_TEXT = 'Не удалось загрузить вопросы. Проверьте связь и нажмите «Повторить».'
export const FINISHED_LABEL = '✅ Документ завершен'
export const STORAGE_NOT_ANSWERING_TEXT =
  'Память устройства не отвечает — документ еще не завершен. Попробуйте еще раз через минуту.'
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

/** What the workplace hands the flow of what the floors above keep for its document. */
export interface FinishParts {
  /** The messages of the codes the marking system found bad, for the withdrawal question. */
  badMarkReasons?(): readonly string[]
  /** After success; true when a scenario run is shown and the screen stays. */
  scenarioStarted?(answer: CompletionAnswer, answeredLabels: string[]): boolean
}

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
  /** The finish being sent: every retry sends it again as it was, with its first finish time. */
  private finish: Finish | null = null
  private autoTimer: ReturnType<typeof setTimeout> | undefined

  constructor(
    private readonly session: WorkSession,
    private readonly goBack: () => void,
    private readonly parts: FinishParts = {},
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
    if (this.rolesOn) return useDocumentStore().progressOf(document.products)
    const done = document.checkedPositions
    return { done, total: document.totalPositions, remaining: document.totalPositions - done }
  }

  button(): FinishButton {
    const document = this.session.document
    // Finished on this device (its answer may still be on its way): not a second time.
    if (document.status === 'completed' || completedIds().has(document.id))
      return { enabled: false, label: FINISHED_LABEL, withShortfall: false }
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
        const question = withdrawalQuestion(this.session, this.parts.badMarkReasons?.() ?? [])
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

  private async buildFinish(result?: FinishResult): Promise<Finish> {
    const session = this.session
    const document = session.document
    const role = this.role ?? undefined
    // A finish this device still holds (queued, or cut off by a crash while
    // the service may have carried it out) is the same finish: with its time
    // the service answers it as before instead of doing it again.
    session.timeline.completedAt = (await earlierFinishTime(document.id, role)) ?? Date.now()
    const entry: NewQueueEntry = {
      documentId: document.id,
      documentNumber: document.number,
      documentType: document.type,
      items: completedItems(this.inputs(), this.role, result?.shortfalls ?? {}),
      timeline: { ...session.timeline },
      ...withdrawPayload(this.withdrawAnswer ?? null),
      role,
      boxes: role === 'checker' ? result?.boxes : undefined,
      answers: result?.answers,
      markIdentities: session.register.identities(),
    }
    return { entry, by: currentAccountName(), summary: summaryOf(document), role }
  }

  /** The finish, or none when the storage holding earlier finishes does not answer (the worker is told). */
  private async buildFinishOrTell(result?: FinishResult): Promise<Finish | null> {
    try {
      return await this.buildFinish(result)
    } catch (e) {
      if (!(e instanceof RestoreNotAnsweringError)) throw e
      console.warn('[DocumentWork] ошибка завершения:', e)
      this.state.error = STORAGE_NOT_ANSWERING_TEXT
      if (this.state.dialog === null) this.state.dialog = 'confirm'
      vibrateError()
      playError()
      return null
    }
  }

  /** Known to be down: the finish is queued at once rather than after the pages' waits. */
  private online(): boolean {
    return useSocketStore().reachable
  }

  async complete(result?: FinishResult): Promise<void> {
    const state = this.state
    flushMarkChecks()
    state.busy = true
    state.error = null
    state.invalidIds = []
    try {
      // "Повторить" is the same finish, whatever became of the first attempt
      // (queued, left in storage, or carried out with its answer lost).
      const finish = (this.finish ??= await this.buildFinishOrTell(result))
      if (!finish) return
      // The last scans' save, still due when the finish goes out at once,
      // would land after the finish has cleared the progress and bring a
      // finished document's counts back.
      this.session.saveDue()
      const outcome = await finishDocument(finish, this.online())
      if (outcome.kind === 'delivered') {
        await this.delivered(outcome.answer, result?.answeredLabels ?? [])
        return
      }
      if (outcome.kind === 'refused') {
        // Nothing was carried out: the next attempt is a new finish.
        this.finish = null
        this.showRefusal(outcome.error)
      } else if (outcome.kind === 'queued') {
        this.queued(outcome.error)
      } else {
        state.error = QUEUE_FAILED_TEXT
      }
      if (state.dialog === null) state.dialog = 'confirm'
      vibrateError()
      playError()
    } finally {
      state.busy = false
    }
  }

  private async delivered(answer: CompletionAnswer, labels: string[]): Promise<void> {
    const session = this.session
    // Its progress is gone with the finish: a save still due would bring it back.
    session.stopSaving()
    playSuccess()
    this.state.dialog = null
    await documentCompleted(session.document)
    if (!this.parts.scenarioStarted?.(answer, labels)) this.goBack()
  }

  private showRefusal(e: RefusalError): void {
    this.state.error = completionRefusalText(e, this.session.positions)
    if (e.info.code === 'answers-invalid') {
      this.state.invalidIds = [...(e.info.missing ?? []), ...(e.info.wrong ?? [])].map(String)
    }
  }

  private queued(e: unknown): void {
    this.session.stopSaving()
    this.state.queued = true
    this.state.queuedNote = queuedNote(e)
    this.state.error = null
  }

  /** "Понятно" after the document was queued: its scans were kept until the worker read that. */
  acknowledge(): void {
    if (this.finish) void acknowledgeQueued(this.finish.entry)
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
  return errorTextOf(e, {
    unanswered: QUESTIONS_FAILED_TEXT,
    otherwise: (info) => (info.code === 'ms-error' ? info.message || MS_ERROR_TEXT : refusalText(info)),
  })
}
