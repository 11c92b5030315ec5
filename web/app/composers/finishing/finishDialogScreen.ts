// The finish dialog's form: shortfall reasons and comments, the number of
// boxes and the answers to the account's questions, checked on "Завершить"
// and handed on as the finish's result.
import { computed, reactive, ref, watch } from 'vue'
import { shortfallPrefill } from '../../documents/checkerView'
import {
  boxCount,
  finishCheck,
  finishCheckText,
  finishingDialogText,
  toCompletionInput,
} from '../../documents/completion'
import type { ControlSettings } from '../../documents/controlSettings'
import {
  checkAnswers,
  chooseOption,
  initialAnswers,
  type Answers,
  type FinishQuestion,
  type StateQuestion,
} from '../../documents/finishQuestions'
import type { DocumentPosition, Shortfall } from '../../documents/records'
import type { Role } from '../../documents/roles'
import type { FinishResult } from '../../finishing/finishFlow'

export interface FinishDialogProps {
  role: Role | null
  items: DocumentPosition[]
  positions: DocumentPosition[]
  total: number
  settings: ControlSettings
  error: string | null
  busy: boolean
  queued: boolean
  queuedNote: string
  questions: FinishQuestion[] | null
  questionsLoading: boolean
  questionsError: string | null
  invalidIds: string[]
}

/** confirmed: the form passed its checks; the finish goes on with its result. */
export function useFinishDialogScreen(
  props: Readonly<FinishDialogProps>,
  confirmed: (result: FinishResult) => void,
) {
  const shortfalls = reactive<Record<string, Shortfall>>(
    Object.fromEntries(
      props.items.map((p) => [
        p.assortmentId,
        props.role === 'checker' ? shortfallPrefill(p) : { reason: '', comment: '' },
      ]),
    ),
  )
  const boxes = ref('')
  const answers = ref<Answers>(initialAnswers(props.questions ?? []))
  // Questions that come later (a retry after a failed load) bring their preselected options too.
  watch(
    () => props.questions,
    (questions) => (answers.value = { ...initialAnswers(questions ?? []), ...answers.value }),
  )
  const tried = ref(false)
  const asksBoxes = computed(() => props.role === 'checker' && props.settings.requireBoxes)
  const texts = computed(() =>
    finishingDialogText({
      role: props.role,
      short: props.items.length,
      total: props.total,
      reasonRequired: props.settings.shortfallReasonRequired,
      requireBoxes: props.settings.requireBoxes,
      questions:
        (props.questions?.length ?? 0) > 0 || props.questionsLoading || props.questionsError !== null,
    }),
  )
  const answersCheck = computed(() => checkAnswers(props.questions ?? [], answers.value))
  const check = computed(() =>
    finishCheck({
      role: props.role,
      positions: props.items.map((p) => toCompletionInput(p)),
      shortfalls,
      boxes: boxes.value,
      settings: props.settings,
    }),
  )
  const problem = computed(() => (tried.value ? finishCheckText(check.value) : null))
  const canConfirm = computed(
    () => !props.questionsLoading && props.questionsError === null && answersCheck.value.ok && !props.busy,
  )

  function reasonChoices(p: DocumentPosition): string[] {
    const current = shortfalls[p.assortmentId]?.reason ?? ''
    const list = props.settings.shortfallReasons
    return current && !list.includes(current) ? [current, ...list] : list
  }

  function highlighted(q: FinishQuestion): boolean {
    return (
      props.invalidIds.includes(q.id) ||
      (answers.value[q.id] !== undefined && answersCheck.value.wrong.includes(q.id))
    )
  }

  function choose(q: StateQuestion, optionId: string) {
    answers.value = chooseOption(answers.value, q, optionId)
  }

  function chooseBoolean(q: FinishQuestion, value: boolean) {
    const next = { ...answers.value }
    if (next[q.id] === value && !q.required) delete next[q.id]
    else next[q.id] = value
    answers.value = next
  }

  function setText(q: FinishQuestion, value: string) {
    answers.value = { ...answers.value, [q.id]: value }
  }

  function confirm() {
    tried.value = true
    if (!check.value.ok || !answersCheck.value.ok) return
    const result: FinishResult = { shortfalls: { ...shortfalls } }
    const count = boxCount(boxes.value)
    if (asksBoxes.value && count !== undefined) result.boxes = count
    if (props.questions !== null) {
      result.answers = answersCheck.value.values
      result.answeredLabels = answersCheck.value.answeredLabels
    }
    confirmed(result)
  }

  return reactive({
    shortfalls,
    boxes,
    answers,
    tried,
    asksBoxes,
    texts,
    check,
    problem,
    canConfirm,
    reasonChoices,
    highlighted,
    choose,
    chooseBoolean,
    setText,
    confirm,
  })
}
