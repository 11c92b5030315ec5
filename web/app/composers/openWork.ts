// One document opened for work: its session with what the other domains
// add to it, its finish flow, the answers about its scanned marks and the
// scenario run after its finish, all of which go with it. A count that
// completes the document starts the flow's automatic finish.
import { FinishFlow } from '../finishing/finishFlow'
import { watchMarkChecks } from '../marking/markCheckFeedback'
import type { StockDocument } from '../documents/records'
import { scenarioRun, type ScenarioRun } from '../scenarios/runDialog'
import { WorkSession, type SessionOptions } from '../workplace/workSession'
import { workSessionParts } from './workSessionParts'

export interface OpenWork {
  readonly session: WorkSession
  readonly flow: FinishFlow
  /** The scenario run shown after the finish. */
  readonly scenarioRun: ScenarioRun
  /** The messages of the codes that failed the marking system's check while the document was open. */
  badMarkReasons(): readonly string[]
  /** A scan from the scanner, the camera or the manual field. */
  scan(code: string): void
  /** The "+" or "−" of the focused card. */
  step(delta: 1 | -1): void
  /** The screen closes: no finish starts by itself, no more answers are shown. */
  stop(): void
}

export function openWork(document: StockDocument, options: SessionOptions, goBack: () => void): OpenWork {
  const session = new WorkSession(document, { ...options, parts: workSessionParts })
  const marks = watchMarkChecks(session)
  const run = scenarioRun(document.id)
  const flow = new FinishFlow(session, goBack, {
    badMarkReasons: () => marks.badReasons,
    scenarioStarted: (answer) => run.started(answer),
  })
  return {
    session,
    flow,
    scenarioRun: run,
    badMarkReasons: () => marks.badReasons,
    scan: (code) => {
      if (session.handleScan(code)) flow.autoTrigger()
    },
    step: (delta) => {
      if (session.step(delta)) flow.autoTrigger()
    },
    stop: () => {
      flow.stop()
      marks.stop()
    },
  }
}
