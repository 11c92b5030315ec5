// The state of the workplace's finish panel: the finish flow of the open
// document, its button and counts, the positions short of their quantity,
// and the way back after it.
import { computed, reactive, toRefs } from 'vue'
import { useRouter } from 'vue-router'
import { shortPositions } from '../../documents/completion'
import { useRolesStore } from '../../documents/rolesStore'
import type { WorkSession } from '../../workplace/workSession'
import type { FinishFlow, FinishResult } from '../../finishing/finishFlow'

export function useFinishPanelScreen(props: {
  readonly session: WorkSession
  readonly flow: FinishFlow
  readonly backPath: string
}) {
  const router = useRouter()
  const roles = useRolesStore()
  const goBack = () => void router.replace(props.backPath)
  const flow = props.flow

  const button = computed(() => flow.button())
  const counters = computed(() => flow.counters())
  const shortRows = computed(() =>
    shortPositions(props.session.positions.map((p) => ({ ...p, ordered: p.orderedQuantity }))),
  )

  return reactive({
    ...toRefs(flow.state),
    role: computed(() => flow.role),
    settings: computed(() => roles.settings),
    button,
    counters,
    shortRows,
    goBack,
    start: () => flow.start(),
    cancel: () => flow.cancel(),
    acknowledge: () => flow.acknowledge(),
    loadQuestions: () => flow.loadQuestions(),
    complete: (result?: FinishResult) => flow.complete(result),
    answerWithdrawal: (answer: boolean) => flow.answerWithdrawal(answer),
  })
}
