// The devices screen's requests to the service, read into rows; in demo
// mode they are answered from the demo store and nothing is sent.
import { isDemo } from '../admin/demoRules'
import { command } from '../realtime'
import { DEMO_DEVICE_PIN, demoDevices, demoSessionItem } from './demoDevices'
import {
  readDeviceSessions,
  readIssuedPin,
  readPinEmployees,
  type DeviceSession,
  type IssuedPin,
  type PinEmployee,
} from './deviceRows'

/** Thrown for an answer that carries no code; shown as a failure without a refusal. */
export class NoPinError extends Error {
  constructor() {
    super('the answer carried no code')
  }
}

export async function loadDeviceSessions(now = Date.now()): Promise<DeviceSession[]> {
  if (isDemo())
    return readDeviceSessions(
      demoDevices()
        .devices()
        .map((d) => demoSessionItem(d, now)),
    )
  return readDeviceSessions((await command('tsdSessionList')).items)
}

export async function revokeDeviceSession(jti: string): Promise<void> {
  if (isDemo()) return demoDevices().revokeDevice(jti)
  await command('tsdRevokeSession', { jti })
}

export async function loadPinEmployees(): Promise<PinEmployee[]> {
  if (isDemo()) return readPinEmployees(demoDevices().employees())
  return readPinEmployees((await command('tsdEmployeeList')).items)
}

/** The code is never written to the console or to storage: it signs a device in. */
export async function issueDevicePin(employeeId: string, now = Date.now()): Promise<IssuedPin> {
  const answer = isDemo()
    ? { pin: DEMO_DEVICE_PIN, expiresIn: 300, employeeId }
    : await command('tsdGeneratePin', { employeeId })
  const issued = readIssuedPin(answer, employeeId, now)
  if (!issued) throw new NoPinError()
  return issued
}
