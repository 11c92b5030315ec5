// The "Выгрузить" button of a report screen.
import { ref, type Ref } from 'vue'
import { reportErrorText } from './errors'
import { exportReport, type ReportKey } from './exportReport'
import type { ReportPeriod } from './period'

export function useReportExport(error: Ref<string>) {
  const exporting = ref(false)
  const done = ref('')

  async function run(report: ReportKey, period: ReportPeriod): Promise<void> {
    exporting.value = true
    error.value = ''
    done.value = ''
    try {
      done.value = await exportReport(report, period)
    } catch (e) {
      error.value = reportErrorText(e)
    } finally {
      exporting.value = false
    }
  }

  return { exporting, done, run }
}
