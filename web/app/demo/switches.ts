// The optional switches that shape a demo, read once when it starts. The
// application never writes them; a missing or unreadable key is not set.

export type SwitchRecord = Record<string, unknown>

export interface DemoSwitches {
  standalone: SwitchRecord | null
  accountSettings: SwitchRecord | null
  roles: SwitchRecord | null
  ozonSection: SwitchRecord | null
}

export const SWITCH_KEYS = {
  standalone: 'vn_demo_standalone',
  accountSettings: 'vn_demo_account_settings',
  roles: 'vn_demo_roles',
  ozonSection: 'vn_demo_ozon_section',
} as const

function readSwitch(storage: Pick<Storage, 'getItem'>, key: string): SwitchRecord | null {
  try {
    const value: unknown = JSON.parse(storage.getItem(key) ?? 'null')
    return isRecord(value) ? value : null
  } catch {
    return null
  }
}

export function readDemoSwitches(storage: Pick<Storage, 'getItem'>): DemoSwitches {
  return {
    standalone: readSwitch(storage, SWITCH_KEYS.standalone),
    accountSettings: readSwitch(storage, SWITCH_KEYS.accountSettings),
    roles: readSwitch(storage, SWITCH_KEYS.roles),
    ozonSection: readSwitch(storage, SWITCH_KEYS.ozonSection),
  }
}

/** A block of a switch: the field when it is a record, else an empty one. */
export function block(source: SwitchRecord | null, key: string): SwitchRecord {
  const value = source && Object.hasOwn(source, key) ? source[key] : undefined
  return isRecord(value) ? value : {}
}
import { isRecord } from '../wire/fields'
