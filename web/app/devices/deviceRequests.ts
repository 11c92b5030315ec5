// The devices screen's requests to the service, read into rows. In demo mode
// the realtime layer answers them from the demo's sample devices.
import { command } from '../realtime'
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

export async function loadDeviceSessions(): Promise<DeviceSession[]> {
  return readDeviceSessions((await command('tsdSessionList')).items)
}

export async function revokeDeviceSession(jti: string): Promise<void> {
  await command('tsdRevokeSession', { jti })
}

export async function loadPinEmployees(): Promise<PinEmployee[]> {
  return readPinEmployees((await command('tsdEmployeeList')).items)
}

/** The code is never written to the console or to storage: it signs a device in. */
export async function issueDevicePin(employeeId: string, now = Date.now()): Promise<IssuedPin> {
  const answer = await command('tsdGeneratePin', { employeeId })
  const issued = readIssuedPin(answer, employeeId, now)
  if (!issued) throw new NoPinError()
  return issued
}
