// A report screen's load and its export ("Выгрузить"): they share the
// screen's lines, so either one starting takes back what the other told. A
// newer load takes the screen over while an older one still runs: each load
// is an action of its own and the screen shows the newest, so an overtaken
// load's outcome falls away with its action.
import { shallowRef } from 'vue'
import { screenAction } from '../shared/screenAction'
import { reportErrorText } from '../../reports/errors'
import { exportReport, type ReportKey } from '../../reports/exportReport'
import type { PeriodChoice } from '../../reports/periodChoice'

export function useReportActions(choice: PeriodChoice) {
  const list = shallowRef(screenAction(reportErrorText))
  const exporter = screenAction(reportErrorText)

  /** The work asks whether its load is still the newest before it writes what it found. */
  async function load(work: (current: () => boolean) => Promise<void>): Promise<void> {
    exporter.error = ''
    if (choice.error.value) {
      list.value.error = ''
      return
    }
    exporter.done = ''
    const action = screenAction(reportErrorText)
    list.value = action
    await action.run(() => work(() => list.value === action))
  }

  async function exportShown(report: ReportKey): Promise<void> {
    list.value.error = ''
    await exporter.run(() => exportReport(report, choice.period.value))
  }

  return { list, exporter, load, exportShown }
}
