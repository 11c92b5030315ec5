// The camera buttons follow the cameras the engine lists: none hides them,
// one plugged in later brings them back, and a failed listing keeps them.
import { describe, expect, it } from 'vitest'
import { cameraNotFound, noCamera, watchCameraPresence } from './cameraPresence'

function devices(kinds: string[] | Error) {
  const target = new EventTarget()
  let listed = kinds
  return {
    set(next: string[]) {
      listed = next
      target.dispatchEvent(new Event('devicechange'))
    },
    media: Object.assign(target, {
      enumerateDevices: async () => {
        if (listed instanceof Error) throw listed
        return listed.map((kind) => ({ kind }))
      },
    }) as unknown as MediaDevices,
  }
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 0))

describe('camera presence', () => {
  it('follows the listed cameras', async () => {
    const machine = devices(['audioinput'])
    watchCameraPresence(machine.media)
    await settle()
    expect(noCamera.value).toBe(true)
    machine.set(['audioinput', 'videoinput'])
    await settle()
    expect(noCamera.value).toBe(false)
  })

  it('keeps the buttons when the listing fails, and hides them once a camera is not found', async () => {
    noCamera.value = false
    watchCameraPresence(devices(new Error('refused')).media)
    await settle()
    expect(noCamera.value).toBe(false)
    cameraNotFound()
    expect(noCamera.value).toBe(true)
  })
})
