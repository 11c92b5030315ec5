// Whether this computer has a camera at all. A camera button that can only
// answer "not found" is not offered; a camera plugged in later brings it back.
import { ref } from 'vue'

export const noCamera = ref(false)

let watched: MediaDevices | null = null

async function recount(devices: MediaDevices): Promise<void> {
  try {
    const found = await devices.enumerateDevices()
    noCamera.value = !found.some((d) => d.kind === 'videoinput')
  } catch {
    // Not knowing is not the same as having none: the button stays.
  }
}

export function watchCameraPresence(devices = globalThis.navigator?.mediaDevices): void {
  if (!devices?.enumerateDevices || watched === devices) return
  watched = devices
  devices.addEventListener?.('devicechange', () => void recount(devices))
  void recount(devices)
}

/** The engine found no camera when one was asked for. */
export function cameraNotFound(): void {
  noCamera.value = true
}
