// Plugs the send queue into the frame, which flushes it on every connect.
import { configureFrameServices } from '../frame/services'
import { flushSendQueue } from '../queue/flush'
import { queueCount } from '../queue/sendQueue'

export function installQueue(): void {
  configureFrameServices({ sendQueueSize: queueCount, flushSendQueue })
}
