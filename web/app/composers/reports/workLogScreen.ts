// The work-output screen's state: one load of both tabs per period, more
// documents page by page, and answers of overtaken loads dropped.
import { reactive, ref } from 'vue'
import { screenAction } from '../shared/screenAction'
import { reportErrorText } from '../../reports/errors'
import type { PeriodChoice } from '../../reports/periodChoice'
import { useReportActions } from './reportActions'
import {
  fetchWorkLog,
  fetchWorkLogDocuments,
  type WorkLogDocument,
  type WorkLogRow,
} from '../../reports/workLog'

export type WorkLogTab = 'employees' | 'documents'

export function useWorkLogScreen(choice: PeriodChoice) {
  const tab = ref<WorkLogTab>('employees')
  const rows = ref<WorkLogRow[]>([])
  const documents = ref<WorkLogDocument[]>([])
  const total = ref(0)
  const actions = useReportActions(choice)
  // A page that did not come is told on the load's line, as long as that load is still shown.
  const more = screenAction(reportErrorText)

  async function load(): Promise<void> {
    const period = choice.period.value
    await actions.load(async (current) => {
      try {
        const [employees, page] = await Promise.all([fetchWorkLog(period), fetchWorkLogDocuments(period, 0)])
        if (!current()) return
        rows.value = employees
        documents.value = page.items
        total.value = page.total
      } catch (e) {
        if (!current()) return
        rows.value = []
        documents.value = []
        total.value = 0
        throw e
      }
    })
  }

  async function loadMore(): Promise<void> {
    const list = actions.list.value
    if (list.busy || documents.value.length >= total.value) return
    const loaded = documents.value
    const current = () => actions.list.value === list
    await more.run(async () => {
      try {
        const page = await fetchWorkLogDocuments(
          choice.period.value,
          loaded.length,
          new Set(loaded.map((d) => d.key)),
        )
        if (!current()) return
        if (page.items.length === 0) total.value = loaded.length
        else documents.value = [...loaded, ...page.items]
      } catch (e) {
        if (current()) list.error = reportErrorText(e)
      }
    })
  }

  function exportShown(): Promise<void> {
    return actions.exportShown(tab.value === 'employees' ? 'workLog' : 'workLogDocuments')
  }

  return reactive({
    tab,
    rows,
    documents,
    total,
    list: actions.list,
    more,
    exporter: actions.exporter,
    load,
    loadMore,
    exportShown,
  })
}
