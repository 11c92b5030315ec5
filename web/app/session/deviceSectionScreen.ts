// The device section of the settings: the lock, and unlinking this computer
// from the account after the worker confirms it.
import { reactive, ref } from 'vue'
import { lockSession, signOutOfComputer } from './flows'

export function useDeviceSectionScreen(replace: (route: string) => void) {
  const asking = ref(false)
  const working = ref(false)

  function lock() {
    lockSession(replace)
  }

  async function unlink() {
    working.value = true
    try {
      await signOutOfComputer(replace)
    } catch (e) {
      console.warn('[настройки] отвязка устройства:', e)
    } finally {
      working.value = false
      asking.value = false
    }
  }

  return reactive({ asking, working, lock, unlink })
}
