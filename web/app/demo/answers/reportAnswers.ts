// Demo answers of the reports, the timesheet and the report links.
import { useDemoStore, type DemoReportLink } from '../demoStore'
import {
  correctionKey,
  shiftCorrection,
  timesheetRows,
  workLogDocuments,
  workLogReport,
} from '../sampleReports'
import { text, type AnswerTable, type Reply, wireCopy } from './answerTable'

export const LINK_LIMIT = 5
/** Where a demo link would be served; never a real one. */
export const DEMO_LINK_PATH = `/report/${'0123456789abcdef'.repeat(4)}`

function offsetOf(value: unknown): number {
  return typeof value === 'number' && Number.isInteger(value) && value > 0 ? value : 0
}

function createLink(payload: Reply): Reply {
  const demo = useDemoStore()
  const now = new Date()
  const link: DemoReportLink = {
    id: `demo-link-${demo.demoReportLinks.length + 1}-${now.getTime()}`,
    name: text(payload.name).trim(),
    report: text(payload.report),
    days: typeof payload.days === 'number' ? payload.days : 7,
    employeeId: '',
    format: text(payload.format) || 'xlsx',
    createdAt: now.toISOString(),
    lastBuiltAt: now.toISOString(),
    lastError: '',
    state: 'ok',
  }
  demo.demoReportLinks.push(link)
  return { id: link.id, token: 'demo', path: DEMO_LINK_PATH, built: true }
}

export const reportAnswers: AnswerTable = {
  workLogReport: (payload) => ({ rows: workLogReport(new Date(), text(payload.from), text(payload.to)) }),
  workLogDocuments: (payload) =>
    workLogDocuments(new Date(), {
      from: text(payload.from),
      to: text(payload.to),
      employeeId: text(payload.employeeId) || undefined,
      offset: offsetOf(payload.offset),
    }),
  timesheetReport: (payload) => ({
    rows: timesheetRows(
      new Date(),
      text(payload.from),
      text(payload.to),
      useDemoStore().demoShiftCorrections,
    ),
  }),
  timesheetEdit: (payload) => {
    const employeeId = text(payload.employeeId)
    const correction = shiftCorrection({
      employeeId,
      date: text(payload.date),
      start: text(payload.start),
      end: text(payload.end),
      note: text(payload.note),
    })
    if (correction)
      useDemoStore().demoShiftCorrections.set(correctionKey(employeeId, correction.date), correction)
    return {}
  },
  reportExport: (payload) => ({
    fileName: `${text(payload.report)}_${text(payload.from)}_${text(payload.to)}.xlsx`,
  }),
  reportLinkGet: () => ({ links: wireCopy(useDemoStore().demoReportLinks), limit: LINK_LIMIT }),
  reportLinkCreate: createLink,
  reportLinkRevoke: (payload) => {
    const demo = useDemoStore()
    demo.demoReportLinks = demo.demoReportLinks.filter((l) => l.id !== text(payload.id))
    return {}
  },
}
