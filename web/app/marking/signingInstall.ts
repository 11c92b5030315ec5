// Plugs the signing agent and the place-of-activity report into the frame's connection watchers.
import { configureFrameServices } from '../frame/services'
import { syncFias } from './fias'
import { startCryptoAgent, stopCryptoAgent } from './signingAgent'

export function installSigning(): void {
  configureFrameServices({ startSigningAgent: startCryptoAgent, stopSigningAgent: stopCryptoAgent, syncFias })
}
