// A label Ozon is still preparing is asked for again, a few times, waiting
// as long as the service says.
import { isLabelNotReady, type OzonAnswer } from './answers'

export const LABEL_ATTEMPTS = 6
export const DEFAULT_RETRY_MS = 5_000

export function retryDelayMs(answer: OzonAnswer): number {
  const seconds = answer.retryAfterSec
  return typeof seconds === 'number' && Number.isFinite(seconds) && seconds > 0
    ? Math.round(seconds * 1000)
    : DEFAULT_RETRY_MS
}

const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms))

/** Asks until the label is no longer "not ready" or the attempts are used up; the last answer wins. */
export async function askLabelUntilReady(
  ask: () => Promise<OzonAnswer>,
  onWait: () => void = () => {},
  wait: (ms: number) => Promise<void> = sleep,
): Promise<OzonAnswer> {
  for (let attempt = 1; ; attempt++) {
    const answer = await ask()
    if (!isLabelNotReady(answer) || attempt >= LABEL_ATTEMPTS) return answer
    onWait()
    await wait(retryDelayMs(answer))
  }
}
