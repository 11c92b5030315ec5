import { vi } from 'vitest'

/**
 * Runs a request whose time limits stand still, so only its answer or its
 * refusal can end it: a refusal the test sees came before the request's own
 * limit, however long a busy machine takes to carry the reply. A connection
 * made before keeps its real timers.
 */
export async function onHeldClock<T>(request: () => Promise<T>): Promise<T> {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] })
  try {
    const asked = request()
    await asked.catch(() => {})
    return await asked
  } finally {
    vi.useRealTimers()
  }
}
