// The device's features as the identification answer reports them.
import { boundedText } from '../wire/textBounds'
import { command, type Reply } from '../realtime'
import { collaborators } from './collaborators'
import { isRecord } from '../wire/fields'

export interface DeviceFeatures {
  roles?: boolean
  checkMarksOnScan?: boolean
  assortmentSearch?: boolean
  assortmentSearchNote?: string
  withdrawOnRetail?: boolean
  askBeforeWithdraw?: boolean
}

export interface FeaturesState {
  /** Whether the answer had a features object. */
  received: boolean
  /** Names of the features whose value is true. */
  enabled: string[]
}

const BOOLEAN_FEATURES = [
  'roles',
  'checkMarksOnScan',
  'assortmentSearch',
  'withdrawOnRetail',
  'askBeforeWithdraw',
] as const

let features: DeviceFeatures = {}
let state: FeaturesState = { received: false, enabled: [] }

// Fields of the wrong type are left out, so that a feature is on only when
// the service said exactly true.
function readFeatures(raw: Record<string, unknown>): DeviceFeatures {
  const read: DeviceFeatures = {}
  for (const name of BOOLEAN_FEATURES) if (typeof raw[name] === 'boolean') read[name] = raw[name]
  if (typeof raw.assortmentSearchNote === 'string')
    read.assortmentSearchNote = boundedText(raw.assortmentSearchNote, 'message')
  return read
}

export function applyCapabilities(answer: Reply): void {
  const raw = isRecord(answer.features) ? answer.features : null
  features = raw ? readFeatures(raw) : {}
  state = {
    received: raw !== null,
    // Names the service switched on, as it spelled them; no more than a handful are ever known.
    enabled: raw
      ? Object.keys(raw)
          .filter((name) => raw[name] === true)
          .slice(0, 100)
          .map((name) => boundedText(name, 'short'))
      : [],
  }
  collaborators.setMarkCheckOnScan(features.checkMarksOnScan === true)
  collaborators.storeAccountMode(answer.moysklad)
  console.log('[возможности]', JSON.stringify(features))
  const roles = collaborators.applyRoleAnswer(answer)
  console.log('[роли]', JSON.stringify(roles))
  if (roles.enabled) {
    collaborators.loadRolesSettings().catch((e) => console.warn('[роли] настройки ролей не загружены:', e))
  }
}

export function getFeatures(): DeviceFeatures {
  return { ...features }
}

export function featuresState(): FeaturesState {
  return { received: state.received, enabled: [...state.enabled] }
}

export async function loadCapabilities(): Promise<void> {
  applyCapabilities(await command('deviceWhoAmI'))
}

/** Back to nothing received; for tests. */
export function forgetCapabilities(): void {
  features = {}
  state = { received: false, enabled: [] }
}
