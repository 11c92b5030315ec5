// Vibration requests: asked of the shell only inside the host, failures ignored.
import { impactFeedback, notificationFeedback } from '../shell/haptics'
import { insideShell } from '../shell/invoke'

async function quietly(request: () => Promise<unknown>): Promise<void> {
  if (!insideShell()) return
  try {
    await request()
  } catch {
    // The shell refuses vibration on a computer; nothing to tell the worker.
  }
}

export const vibrateImpactMedium = () => quietly(() => impactFeedback('medium'))
export const vibrateError = () => quietly(() => notificationFeedback('error'))
export const vibrateWarning = () => quietly(() => notificationFeedback('warning'))

export async function vibrateTripleLight(): Promise<void> {
  for (let i = 0; i < 3; i++) await quietly(() => impactFeedback('light'))
}
