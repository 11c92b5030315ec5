// The reports' requests: to the service, or to the demo store while demo mode
// is on. The demo domain plugs in an answerer that speaks the service's
// answers, so the screens read both alike.
import type { PayloadOf } from '../catalogue/catalogue'
import { frameServices } from '../frame/services'
import { command, type Reply } from '../realtime'

export type ReportRequestName =
  | 'workLogReport'
  | 'workLogDocuments'
  | 'timesheetReport'
  | 'timesheetEdit'
  | 'reportLinkGet'
  | 'reportLinkCreate'
  | 'reportLinkRevoke'

export type DemoReportsAnswerer = <N extends ReportRequestName>(
  name: N,
  payload: PayloadOf<N>,
) => Promise<Reply>

let demoAnswerer: DemoReportsAnswerer | null = null

export function plugDemoReports(answerer: DemoReportsAnswerer | null): void {
  demoAnswerer = answerer
}

export function isDemo(): boolean {
  return frameServices.isDemoMode()
}

export function reportCommand<N extends ReportRequestName>(name: N, payload: PayloadOf<N>): Promise<Reply> {
  if (!isDemo()) return command(name, payload)
  if (!demoAnswerer) return Promise.reject(new Error('demo reports are not available'))
  return demoAnswerer(name, payload)
}
