// The state of the report-links sheet. The created address lives only here,
// in memory, until the worker says it is saved or leaves the screen.
import { computed, reactive, ref } from 'vue'
import { serverBaseUrl } from '../../auth/anonToken'
import { screenAction } from '../shared/screenAction'
import type { ReportKey } from '../../reports/exportReport'
import {
  createReportLink,
  DAYS_DEFAULT,
  daysAreValid,
  fetchReportLinks,
  hasRoom,
  importDataFormula,
  reportLinkAddress,
  reportLinkErrorText,
  revokeReportLink,
  type LinkFormat,
  type ReportLinkList,
} from '../../reports/reportLinks'

export interface OnceOnlyPanel {
  address: string
  full: boolean
  format: LinkFormat
  built: boolean
  /** The formula for a spreadsheet cell; only for a csv link with a full address. */
  formula: string | null
}

async function copyText(value: string): Promise<boolean> {
  try {
    await navigator.clipboard.writeText(value)
    return true
  } catch {
    return false
  }
}

export function useReportLinksScreen(initial: ReportKey) {
  const open = ref(false)
  const list = ref<ReportLinkList | null>(null)
  // Creating and revoking share one line, and so does the list they reload.
  const change = screenAction(reportLinkErrorText)
  const created = ref<OnceOnlyPanel | null>(null)
  const copyNote = ref('')
  const confirming = ref<string | null>(null)
  const form = ref({ report: initial, days: DAYS_DEFAULT, format: 'xlsx' as LinkFormat, name: '' })

  const daysValid = computed(() => daysAreValid(form.value.days))
  const canCreate = computed(() => list.value === null || hasRoom(list.value))

  async function loadList(): Promise<void> {
    try {
      list.value = await fetchReportLinks()
    } catch (e) {
      change.error = reportLinkErrorText(e)
    }
  }

  function show(): void {
    open.value = true
    change.error = ''
    void loadList()
  }

  async function create(): Promise<void> {
    if (!daysValid.value) return
    await change.run(async () => {
      const answer = await createReportLink(form.value)
      const { address, full } = reportLinkAddress(answer, serverBaseUrl())
      const format = form.value.format
      created.value = {
        address,
        full,
        format,
        built: answer.built,
        formula: format === 'csv' && full ? importDataFormula(address) : null,
      }
      copyNote.value = ''
      form.value.name = ''
      await loadList()
    })
  }

  async function revoke(id: string): Promise<void> {
    await change.run(async () => {
      await revokeReportLink(id)
      confirming.value = null
      await loadList()
    })
  }

  async function copyAddress(): Promise<void> {
    if (!created.value) return
    copyNote.value = (await copyText(created.value.address))
      ? 'Ссылка скопирована.'
      : 'Не удалось скопировать сами. Выделите ссылку в поле и скопируйте вручную.'
  }

  async function copyFormula(): Promise<void> {
    if (!created.value?.formula) return
    copyNote.value = (await copyText(created.value.formula))
      ? 'Формула скопирована.'
      : 'Не удалось скопировать: выделите формулу и скопируйте вручную.'
  }

  return reactive({
    change,
    open,
    list,
    created,
    copyNote,
    confirming,
    form,
    daysValid,
    canCreate,
    show,
    close: () => (open.value = false),
    create,
    revoke,
    copyAddress,
    copyFormula,
    /** "Готово, я сохранил": the address is forgotten for good. */
    forget: () => (created.value = null),
  })
}
