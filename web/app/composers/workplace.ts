// The workplace screen, put together above the domains it draws on: the
// open document's session with its finish flow, the two tabs, the toolbar
// and its manual entry, the start and release of the document when the
// account works with roles, the Ozon bar, the position edits and the way
// back. The parts of the screen it talks to (the scanner, the camera) are
// handed in.
import {
  computed,
  nextTick,
  onBeforeUnmount,
  onMounted,
  reactive,
  ref,
  shallowRef,
  watch,
  type Ref,
} from 'vue'
import { onBeforeRouteLeave, useRoute, useRouter } from 'vue-router'
import { documentAccess } from '../documents/access'
import { checkerRowNote, shortAtCollecting } from '../documents/checkerView'
import { useDocumentStore } from '../documents/documentStore'
import { useDocumentTaking } from './shared/documentTaking'
import type { DocumentPosition } from '../documents/records'
import { useRolesStore } from '../documents/rolesStore'
import { useOfflineState } from '../frame/offlineState'
import { documentEditAccess } from '../positions/documentAccess'
import { isDemoMode } from '../realtime'
import { photoSizePixels } from '../settings/model'
import { useSettingsStore } from '../settings/settingsStore'
import { prepareSound, wakeSound } from '../sounds/soundEngine'
import { forgetOpenDocument, rememberOpenDocument } from '../workplace/workAfterRecovery'
import { useOzonWorkBarScreen } from './ozonWorkBar'
import { openWork, type OpenWork } from './openWork'
import { readToolbarCollapsed, storeToolbarCollapsed } from './toolbarMemory'

/** The scanner input and the camera: both are told how a scan ended. */
interface ScanInput {
  reportResult(ok: boolean, text: string): void
}

/** The parts of the screen the workplace talks to. */
export interface WorkplaceParts {
  scanner: Readonly<Ref<(ScanInput & { focus(): void }) | null>>
  camera: Readonly<Ref<ScanInput | null>>
}

/** "Собрано 3 из 5 позиций 60%" */
function progressLine(checking: boolean, done: number, total: number): { text: string; percent: number } {
  const percent = total === 0 ? 0 : Math.round((done / total) * 100)
  return { text: `${checking ? 'Проверено' : 'Собрано'} ${done} из ${total} позиций`, percent }
}

export function useWorkplace({ scanner, camera }: WorkplaceParts) {
  const route = useRoute()
  const router = useRouter()
  const documents = useDocumentStore()
  const roles = useRolesStore()
  const settings = useSettingsStore()
  const { offline } = useOfflineState()

  const document = computed(() => {
    const id = String(route.params.id)
    const current = documents.currentDocument
    return current && current.id === id ? current : null
  })
  const view = ref<'scan' | 'list'>(settings.work.defaultTab === 'scan' ? 'scan' : 'list')
  const collapsed = ref(readToolbarCollapsed())
  const manualOpen = ref(false)
  const cameraOpen = ref(false)
  const leaveAsked = ref(false)
  const preview = ref<{ url: string; name: string } | null>(null)
  const fullView = ref<string | null>(null)
  const work = shallowRef<OpenWork | null>(null)
  const session = computed(() => work.value?.session ?? null)
  const editing = ref<DocumentPosition | null>(null)
  let leaving = false

  const sizes = computed(() => photoSizePixels(settings.work.photoSize))
  const positions = computed(() => document.value?.products ?? [])
  const checking = computed(() => session.value?.checking ?? false)
  const taking = useDocumentTaking({
    positions: () => positions.value,
    released: async () => {
      void session.value?.forgetProgress()
      leaving = true
      await router.replace(backPath.value)
    },
  })
  const counters = computed(() => {
    const doc = document.value
    if (!doc) return { done: 0, total: 0 }
    if (roles.state.enabled) return documents.progressOf(doc.products)
    return { done: doc.checkedPositions, total: doc.totalPositions }
  })
  const line = computed(() => progressLine(checking.value, counters.value.done, counters.value.total))
  const access = computed(() =>
    document.value ? documentAccess(roles.state, document.value, roles.settings) : null,
  )
  const stageMode = computed<'start' | 'release' | null>(() => {
    if (!roles.state.enabled || !access.value) return null
    if (!checking.value && access.value.canStart && access.value.startFirst) return 'start'
    return access.value.canRelease ? 'release' : null
  })
  const editDialog = computed(() => editing.value !== null || taking.asking.value !== null)
  // The camera's overlay does not pause the scanner: a code the wedge types
  // while it is open is a scan like any other.
  const scannerPaused = computed(() => manualOpen.value || leaveAsked.value || editDialog.value)
  const anyDialog = computed(
    () => leaveAsked.value || cameraOpen.value || fullView.value !== null || editDialog.value,
  )
  const backPath = computed(() => (route.query.from === 'ozon' ? '/marketplaces/ozon' : '/documents'))

  function rowNote(id: string) {
    const position = session.value?.position(id)
    return checking.value && position ? checkerRowNote(position) : null
  }

  function flagged(id: string): boolean {
    const position = session.value?.position(id)
    return checking.value && position !== undefined && shortAtCollecting(position)
  }

  function focusScanner() {
    void nextTick(() => scanner.value?.focus())
  }

  // The button that opened the camera must not keep the focus after it closes.
  watch(cameraOpen, (open) => {
    if (!open) focusScanner()
  })

  function tap(id: string) {
    session.value?.focusPosition(id)
    show('scan')
  }

  // A pressed button must not keep the focus: the scanner's Enter would press it again.
  function show(which: 'scan' | 'list') {
    view.value = which
    focusScanner()
  }

  function toggleCollapsed() {
    collapsed.value = !collapsed.value
    storeToolbarCollapsed(collapsed.value)
    manualOpen.value = false
    focusScanner()
  }

  function toggleManual() {
    manualOpen.value = !manualOpen.value
  }

  function toggleUndo() {
    if (!session.value) return
    session.value.state.undoMode = !session.value.state.undoMode
    focusScanner()
  }

  function start() {
    if (document.value) void taking.start(document.value)
  }

  function release() {
    if (document.value) taking.askRelease(document.value)
  }

  function editPosition(id: string | undefined) {
    const position = id === undefined ? undefined : session.value?.position(id)
    if (position) editing.value = position
  }

  function goBack() {
    const s = session.value
    if (s && !settings.work.saveDraft && s.timeline.lastScanAt > 0) {
      leaveAsked.value = true
      return
    }
    router.back()
  }

  // The demo keeps what was scanned for as long as it plays, drafts or not.
  const leaveQuestion = computed(() =>
    isDemoMode()
      ? {
          title: 'Выйти из документа?',
          text: 'В демо-режиме отсканированное в этом документе остается, пока идет демо.',
        }
      : {
          title: 'Выйти без сохранения?',
          text: 'Отсканированное в этом документе будет потеряно. Чтобы прогресс сохранялся, включите «Сохранять черновик» на странице настроек.',
        },
  )

  function leaveWithoutSaving() {
    leaveAsked.value = false
    router.back()
  }

  onMounted(async () => {
    // A scanner's first key starts the sounds' engine, ready for the code's sound at its Enter.
    window.addEventListener('keydown', wakeSound, true)
    const doc = document.value
    if (!doc) return
    rememberOpenDocument(doc)
    work.value = openWork(
      doc,
      {
        saveDraft: () => settings.work.saveDraft,
        reportResult: (ok, text) => {
          scanner.value?.reportResult(ok, text)
          camera.value?.reportResult(ok, text)
        },
      },
      () => void router.replace(backPath.value),
    )
    await work.value.session.open()
    focusScanner()
    void prepareSound()
  })

  onBeforeRouteLeave(() => {
    const doc = document.value
    if (doc && !checking.value && !leaving) taking.releaseOnLeave(doc)
  })

  onBeforeUnmount(() => {
    forgetOpenDocument()
    window.removeEventListener('keydown', wakeSound, true)
    // The demo keeps the positions worked on: loaded afresh they would be the samples again.
    session.value?.close({ keepPositions: isDemoMode() })
    work.value?.stop()
  })

  const bar = useOzonWorkBarScreen(() => document.value)
  // Offline the edit button still shows; its actions are disabled with a hint.
  const editable = computed(() =>
    session.value ? documentEditAccess(session.value.document, false).visible : false,
  )

  function step(delta: 1 | -1) {
    work.value?.step(delta)
    focusScanner()
  }

  return reactive({
    roles,
    offline,
    document,
    view,
    collapsed,
    manualOpen,
    cameraOpen,
    leaveAsked,
    leaveQuestion,
    stageBusy: taking.busy,
    stageNote: taking.note,
    askReason: taking.asking,
    preview,
    fullView,
    session,
    editing,
    sizes,
    positions,
    line,
    stageMode,
    anyDialog,
    scannerPaused,
    backPath,
    rowNote,
    flagged,
    tap,
    show,
    focusScanner,
    toggleCollapsed,
    toggleManual,
    toggleUndo,
    start,
    release,
    confirmRelease: taking.confirmRelease,
    editPosition,
    goBack,
    leaveWithoutSaving,
    flow: computed(() => work.value?.flow ?? null),
    scenarioRun: computed(() => work.value?.scenarioRun ?? null),
    bar,
    editable,
    onScan: (code: string) => work.value?.scan(code),
    step,
  })
}
