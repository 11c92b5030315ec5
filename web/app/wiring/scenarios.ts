// Starts the scenario run after a finished document.
import { configureFinishing } from '../finishing/hooks'
import { scenarioStarted } from '../scenarios/runDialog'

export function installScenarios(): void {
  configureFinishing({ scenarioStarted: (session, answer) => scenarioStarted(session, answer) })
}
