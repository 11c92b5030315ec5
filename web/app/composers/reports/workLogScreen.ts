// The work-output screen's state: one load of both tabs per period, more
// documents page by page, and answers of overtaken loads dropped.
import { reactive, ref } from 'vue'
import { reportErrorText } from '../../reports/errors'
import { latestOnly, type PeriodChoice } from '../../reports/periodChoice'
import { useReportExport } from '../../reports/reportExport'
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
  const loading = ref(false)
  const loadingMore = ref(false)
  const error = ref('')
  const exporter = useReportExport(error)
  const loads = latestOnly()

  async function load(): Promise<void> {
    if (choice.error.value) {
      error.value = ''
      return
    }
    const ticket = loads.next()
    const period = choice.period.value
    loading.value = true
    error.value = ''
    exporter.done.value = ''
    try {
      const [employees, page] = await Promise.all([fetchWorkLog(period), fetchWorkLogDocuments(period, 0)])
      if (!loads.isCurrent(ticket)) return
      rows.value = employees
      documents.value = page.items
      total.value = page.total
    } catch (e) {
      if (!loads.isCurrent(ticket)) return
      rows.value = []
      documents.value = []
      total.value = 0
      error.value = reportErrorText(e)
    } finally {
      if (loads.isCurrent(ticket)) loading.value = false
    }
  }

  async function loadMore(): Promise<void> {
    if (loadingMore.value || loading.value || documents.value.length >= total.value) return
    const ticket = loads.ticket
    const loaded = documents.value
    loadingMore.value = true
    try {
      const page = await fetchWorkLogDocuments(
        choice.period.value,
        loaded.length,
        new Set(loaded.map((d) => d.key)),
      )
      if (!loads.isCurrent(ticket)) return
      if (page.items.length === 0) total.value = loaded.length
      else documents.value = [...loaded, ...page.items]
    } catch (e) {
      if (loads.isCurrent(ticket)) error.value = reportErrorText(e)
    } finally {
      loadingMore.value = false
    }
  }

  function exportShown(): Promise<void> {
    return exporter.run(tab.value === 'employees' ? 'workLog' : 'workLogDocuments', choice.period.value)
  }

  return reactive({
    tab,
    rows,
    documents,
    total,
    loading,
    loadingMore,
    error,
    exporting: exporter.exporting,
    done: exporter.done,
    load,
    loadMore,
    exportShown,
  })
}
