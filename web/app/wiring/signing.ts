// Plugs the signing agent and the place-of-activity report into the frame's connection watchers.
import { configureFrameServices } from '../frame/services'
import { syncFias } from '../marking/fias'
import { startCryptoAgent, stopCryptoAgent } from '../marking/signingAgent'

export function installSigning(): void {
  configureFrameServices({ startSigningAgent: startCryptoAgent, stopSigningAgent: stopCryptoAgent, syncFias })
}
