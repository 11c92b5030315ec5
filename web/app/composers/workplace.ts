// The workplace screen put together above the domains it draws on: the
// screen's own state, the document opened for work with its finish flow,
// the Ozon bar and the position edits.
import { computed, onBeforeUnmount, reactive, shallowRef, toRefs } from 'vue'
import { useRouter } from 'vue-router'
import { useOzonWorkBarScreen } from './marketplaces/ozonWorkBarScreen'
import { documentEditAccess } from '../positions/documentAccess'
import { useDocumentWorkScreen, type WorkplaceParts } from '../workplace/documentWorkScreen'
import { openWork, type OpenWork } from './openWork'

export function useWorkplace(parts: WorkplaceParts) {
  const router = useRouter()
  const work = shallowRef<OpenWork | null>(null)
  const screen = useDocumentWorkScreen(parts, (document, options) => {
    work.value = openWork(document, options, () => void router.replace(screen.backPath))
    return work.value.session
  })
  const bar = useOzonWorkBarScreen(() => screen.document)
  // Offline the edit button still shows; its actions are disabled with a hint.
  const editable = computed(() =>
    screen.session ? documentEditAccess(screen.session.document, false).visible : false,
  )

  onBeforeUnmount(() => work.value?.stop())

  function step(delta: 1 | -1) {
    work.value?.step(delta)
    screen.focusScanner()
  }

  return reactive({
    ...toRefs(screen),
    flow: computed(() => work.value?.flow ?? null),
    bar,
    editable,
    onScan: (code: string) => work.value?.scan(code),
    step,
  })
}
