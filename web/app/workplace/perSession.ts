// What the parts above the workplace keep for one open document (the marks
// the marking system found bad, the scenario run shown after the finish)
// lives in one place beside the session and goes with it. A plain WeakMap:
// a reactive one would keep every session it was ever read with.
import type { WorkSession } from './workSession'

const kept = new WeakMap<WorkSession, Map<symbol, unknown>>()

/** A part's own state for each session, made the first time it is asked for. */
export function perSession<T>(make: () => T): (session: WorkSession) => T {
  const key = Symbol()
  return (session) => {
    let parts = kept.get(session)
    if (!parts) kept.set(session, (parts = new Map()))
    if (!parts.has(key)) parts.set(key, make())
    return parts.get(key) as T
  }
}
