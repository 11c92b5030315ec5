// Where demo mode keeps the devices and employees of the devices screen.
// The demo domain plugs its store in; while demo mode is on nothing of this
// goes to the service.

export interface DemoDevice {
  id: string
  userId: string
  name: string
  ageSec: number
  printers: number
  signing: boolean
}

export interface DemoDevicesStore {
  devices(): DemoDevice[]
  revokeDevice(id: string): void
  employees(): Record<string, unknown>[]
}

export const DEMO_DEVICE_PIN = '5063-1957'

let store: DemoDevicesStore | null = null

export function plugDemoDevices(given: DemoDevicesStore | null): void {
  store = given
}

export function demoDevices(): DemoDevicesStore {
  if (!store) throw new Error('demo devices are not available')
  return store
}

/** A demo device as the service would list it. */
export function demoSessionItem(device: DemoDevice, nowMs: number): Record<string, unknown> {
  return {
    jti: device.id,
    userId: device.userId,
    createdAt: Math.floor(nowMs / 1000) - device.ageSec,
    name: device.name,
    printers: Array.from({ length: device.printers }, (_, i) => ({ name: `printer-${i + 1}` })),
    crypto: { granted: device.signing },
  }
}
