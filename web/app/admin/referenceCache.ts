// The page's one cache of reference data, for one account in one mode at a
// time. Loads and refreshes run one after another, so two screens asking
// together cause at most one request for the same missing lists.
import { currentAccountKey } from '../accounts/currentAccount'
import { command, isDemoMode } from '../realtime'
import { plainObject } from './flatSettings'
import { MS_DOC_TYPES, type MsDocType } from '../documents/msDocTypes'
import {
  FLAT_KINDS,
  PER_TYPE_KINDS,
  REFERENCE_KINDS,
  refItemsOf,
  type FlatKind,
  type MsReference,
  type PerTypeKind,
  type ReferenceKind,
} from './reference'

interface Ask {
  kinds: ReferenceKind[]
  docTypes: MsDocType[]
}

let cache: MsReference = {}
let cacheKey: string | null = null
let queue: Promise<unknown> = Promise.resolve()

function keyNow(): string {
  return `${isDemoMode() ? 'demo' : 'live'}:${currentAccountKey()}`
}

const isPerType = (kind: ReferenceKind): kind is PerTypeKind =>
  (PER_TYPE_KINDS as readonly string[]).includes(kind)
const isFlat = (kind: ReferenceKind): kind is FlatKind => (FLAT_KINDS as readonly string[]).includes(kind)

/** Runs after everything queued before it has finished, whatever its outcome. */
function inTurn<T>(job: () => Promise<T>): Promise<T> {
  const run = queue.then(job, job)
  queue = run.catch(() => undefined)
  return run
}

function snapshot(): MsReference {
  const copy: MsReference = { ...cache }
  for (const kind of PER_TYPE_KINDS) if (cache[kind]) copy[kind] = { ...cache[kind] }
  return copy
}

function missingPart(kinds: readonly ReferenceKind[], docTypes: readonly MsDocType[]): Ask {
  const missingKinds = new Set<ReferenceKind>()
  const missingTypes = new Set<MsDocType>()
  for (const kind of kinds) {
    if (isPerType(kind)) {
      for (const type of docTypes) {
        if (cache[kind]?.[type] === undefined) {
          missingKinds.add(kind)
          missingTypes.add(type)
        }
      }
    } else if (cache[kind] === undefined) {
      missingKinds.add(kind)
    }
  }
  return {
    kinds: REFERENCE_KINDS.filter((k) => missingKinds.has(k)),
    docTypes: MS_DOC_TYPES.filter((t) => missingTypes.has(t)),
  }
}

async function fetchPart(ask: Ask, refresh: boolean): Promise<Record<string, unknown>> {
  return command('msReferenceGet', { kinds: ask.kinds, docTypes: ask.docTypes, refresh })
}

function merge(ask: Ask, answer: Record<string, unknown>): void {
  for (const kind of ask.kinds) {
    const given = plainObject(Object.hasOwn(answer, kind) ? answer[kind] : undefined)
    if (isPerType(kind)) {
      const lists = { ...cache[kind] }
      for (const type of ask.docTypes)
        lists[type] = refItemsOf(Object.hasOwn(given, type) ? given[type] : undefined)
      cache[kind] = lists
    } else if (isFlat(kind)) {
      cache[kind] = refItemsOf(answer[kind])
    }
  }
  if (typeof answer.fetchedAt === 'string') cache.fetchedAt = answer.fetchedAt
}

/** Fetches only what is not cached yet; resolves with the whole cache. */
export function loadReference(
  kinds: readonly ReferenceKind[] = REFERENCE_KINDS,
  docTypes: readonly MsDocType[] = MS_DOC_TYPES,
): Promise<MsReference> {
  return inTurn(async () => {
    const key = keyNow()
    if (key !== cacheKey) {
      cache = {}
      cacheKey = key
    }
    const ask = missingPart(kinds, docTypes)
    if (ask.kinds.length) merge(ask, await fetchPart(ask, false))
    return snapshot()
  })
}

/** Drops the cache and fetches the asked lists anew; a failure leaves the cache empty. */
export function refreshReference(
  kinds: readonly ReferenceKind[] = REFERENCE_KINDS,
  docTypes: readonly MsDocType[] = MS_DOC_TYPES,
): Promise<MsReference> {
  return inTurn(async () => {
    cache = {}
    cacheKey = keyNow()
    const ask: Ask = {
      kinds: REFERENCE_KINDS.filter((k) => kinds.includes(k)),
      docTypes: MS_DOC_TYPES.filter((t) => docTypes.includes(t)),
    }
    merge(ask, await fetchPart(ask, true))
    return snapshot()
  })
}

export function resetReferenceCacheForTests(): void {
  cache = {}
  cacheKey = null
  queue = Promise.resolve()
}
