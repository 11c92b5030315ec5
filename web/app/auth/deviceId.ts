// What identifies this computer to the service: the device id and the
// computer's name.
import { insideShell } from '../shell/invoke'
import { hostname } from '../shell/os'
import { loadStore } from '../shell/store'

const DEVICE_FILE = '.device.dat'
const DEVICE_ID_KEY = 'vn_device_id'
export const FALLBACK_DEVICE_ID = 'vn-device-fallback-v1'

let deviceId: Promise<string> | null = null
let idWasStored = false

async function deviceIdFromFile(): Promise<string> {
  try {
    const file = await loadStore(DEVICE_FILE, {})
    const stored = await file.get<unknown>(DEVICE_ID_KEY)
    if (typeof stored === 'string' && stored !== '') {
      idWasStored = true
      return stored
    }
    const created = crypto.randomUUID()
    await file.set(DEVICE_ID_KEY, created)
    await file.save()
    return created
  } catch {
    // Not stored: the next start tries the file again.
    return FALLBACK_DEVICE_ID
  }
}

function deviceIdFromBrowser(): string {
  try {
    const stored = globalThis.localStorage.getItem(DEVICE_ID_KEY)
    idWasStored = Boolean(stored)
    if (stored) return stored
    const created = crypto.randomUUID()
    globalThis.localStorage.setItem(DEVICE_ID_KEY, created)
    return created
  } catch {
    return FALLBACK_DEVICE_ID
  }
}

export function getOrCreateDeviceId(): Promise<string> {
  if (!deviceId) deviceId = insideShell() ? deviceIdFromFile() : Promise.resolve(deviceIdFromBrowser())
  return deviceId
}

/** Whether this computer had its id before this start: it has been used before. */
export async function deviceIdWasStored(): Promise<boolean> {
  await getOrCreateDeviceId()
  return idWasStored
}

export async function deviceIdentity(): Promise<{ deviceId: string; userAgent: string }> {
  return { deviceId: await getOrCreateDeviceId(), userAgent: globalThis.navigator?.userAgent ?? '' }
}

let computerName: string | null = null

/** The computer's host name inside the host; none elsewhere, for an empty name or on failure. */
export async function getComputerName(): Promise<string | null> {
  if (!insideShell()) return null
  if (computerName !== null) return computerName
  try {
    const name = (await hostname()).trim()
    if (!name) return null
    computerName = name
    return name
  } catch (e) {
    console.warn('[печать по команде] имя компьютера не получено:', e)
    return null
  }
}

/** Forgets the cached id and name; for tests. */
export function forgetDeviceIdentity(): void {
  deviceId = null
  idWasStored = false
  computerName = null
}
