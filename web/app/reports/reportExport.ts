// The "Выгрузить" button of a report screen.
import { ref, type Ref } from 'vue'
import { DEMO_NO_REPORT_FILE } from '../demo/limits'
import { reportErrorText } from './errors'
import { EXPORT_DONE, exportReport, type ReportKey } from './exportReport'
import type { ReportPeriod } from './period'
import { isDemo } from './requests'

export function useReportExport(error: Ref<string>) {
  const exporting = ref(false)
  const done = ref('')

  async function run(report: ReportKey, period: ReportPeriod): Promise<void> {
    exporting.value = true
    error.value = ''
    done.value = ''
    try {
      await exportReport(report, period)
      done.value = isDemo() ? DEMO_NO_REPORT_FILE : EXPORT_DONE
    } catch (e) {
      error.value = reportErrorText(e)
    } finally {
      exporting.value = false
    }
  }

  return { exporting, done, run }
}
