// The reports' requests. In demo mode the realtime layer answers them from
// the demo's sample reports, so the screens read both alike.
import type { PayloadOf } from '../catalogue/catalogue'
import { command, type Reply } from '../realtime'

export type ReportRequestName =
  | 'workLogReport'
  | 'workLogDocuments'
  | 'timesheetReport'
  | 'timesheetEdit'
  | 'reportLinkGet'
  | 'reportLinkCreate'
  | 'reportLinkRevoke'

export function reportCommand<N extends ReportRequestName>(name: N, payload: PayloadOf<N>): Promise<Reply> {
  return command(name, payload)
}
