// The timesheet screen's state: the shifts of the period and the correction
// dialog of one shift.
import { reactive, ref } from 'vue'
import { screenAction, type ScreenAction } from '../shared/screenAction'
import { reportErrorText } from '../../reports/errors'
import type { PeriodChoice } from '../../reports/periodChoice'
import { useReportActions } from './reportActions'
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
  const dialog = ref<ShiftDialog | null>(null)
  const actions = useReportActions(choice)

  async function load(): Promise<void> {
    await actions.load(async (current) => {
      try {
        const shifts = await fetchTimesheet(choice.period.value)
        if (current()) rows.value = shifts
      } catch (e) {
        if (current()) rows.value = []
        throw e
      }
    })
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
    list: actions.list,
    exporter: actions.exporter,
    dialog,
    load,
    openEdit,
    closeEdit,
    saveEdit,
    exportTimesheet: () => actions.exportShown('timesheet'),
  })
}
