// The timesheet screen's state: the shifts of the period and the correction
// dialog of one shift.
import { reactive, ref } from 'vue'
import { screenAction, type ScreenAction } from '../../widgets/screenAction'
import { reportErrorText } from '../../reports/errors'
import { latestOnly, type PeriodChoice } from '../../reports/periodChoice'
import { useReportExport } from '../../reports/reportExport'
import {
  fetchTimesheet,
  saveShift,
  shiftEditErrors,
  shiftFormFromRow,
  shiftTitle,
  type ShiftEdit,
  type ShiftRow,
} from '../../reports/timesheet'

export interface ShiftDialog {
  subtitle: string
  form: ShiftEdit
  messages: string[]
  save: ScreenAction
}

export function useTimesheetScreen(choice: PeriodChoice) {
  const rows = ref<ShiftRow[]>([])
  const loading = ref(false)
  const error = ref('')
  const dialog = ref<ShiftDialog | null>(null)
  const exporter = useReportExport(error)
  const loads = latestOnly()

  async function load(): Promise<void> {
    if (choice.error.value) {
      error.value = ''
      return
    }
    const ticket = loads.next()
    loading.value = true
    error.value = ''
    exporter.done.value = ''
    try {
      const shifts = await fetchTimesheet(choice.period.value)
      if (loads.isCurrent(ticket)) rows.value = shifts
    } catch (e) {
      if (!loads.isCurrent(ticket)) return
      rows.value = []
      error.value = reportErrorText(e)
    } finally {
      if (loads.isCurrent(ticket)) loading.value = false
    }
  }

  function openEdit(row: ShiftRow): void {
    dialog.value = {
      subtitle: shiftTitle(row),
      form: shiftFormFromRow(row),
      messages: [],
      save: screenAction(reportErrorText),
    }
  }

  function closeEdit(): void {
    dialog.value = null
  }

  async function saveEdit(): Promise<void> {
    const open = dialog.value
    if (!open || open.save.busy) return
    open.messages = shiftEditErrors(open.form)
    if (open.messages.length) return
    await open.save.run(async () => {
      await saveShift(open.form)
      dialog.value = null
      await load()
    })
  }

  return reactive({
    rows,
    loading,
    error,
    dialog,
    exporting: exporter.exporting,
    done: exporter.done,
    load,
    openEdit,
    closeEdit,
    saveEdit,
    exportTimesheet: () => exporter.run('timesheet', choice.period.value),
  })
}
