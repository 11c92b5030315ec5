// The device section of the settings: the lock, and unlinking this computer
// from the account after the worker confirms it.
import { reactive, ref } from 'vue'
import { screenAction } from '../shared/screenAction'
import { lockSession, signOutOfComputer } from '../../session/flows'

export function useDeviceSectionScreen(replace: (route: string) => void) {
  const asking = ref(false)
  // The worker sees the unlinking end either way; why it failed goes to the log.
  const unlinking = screenAction((e) => {
    console.warn('[настройки] отвязка устройства:', e)
    return ''
  })

  function lock() {
    lockSession(replace)
  }

  async function unlink() {
    await unlinking.run(() => signOutOfComputer(replace))
    asking.value = false
  }

  return reactive({ asking, unlinking, lock, unlink })
}
