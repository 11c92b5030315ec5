// Cases of node:test, each with a limit of its own. A limit on a whole suite
// would end its last cases for the time its first ones took on a busy
// machine; a case's own limit only ends that case's hang.
import { it as nodeIt } from 'node:test'

/** `it`, each case ended after `ms` unless it names a limit of its own. */
export function casesWithin(ms) {
  return (name, options, fn) =>
    typeof options === 'function'
      ? nodeIt(name, { timeout: ms }, options)
      : nodeIt(name, { timeout: ms, ...options }, fn)
}
