// The state of PIN creation after an activation: the worker's name asked for
// over the activated connection, two matching entries of a PIN no other
// saved account uses, and the first account's scanner mode.
import { onBeforeUnmount, onMounted, reactive, ref, watch } from 'vue'
import { useRouter } from 'vue-router'
import { accountsKept } from '../../accounts/savedAccounts'
import { useAuthStore } from '../../auth/authStore'
import { connectSocket, disconnectSocket } from '../../realtime'
import { saveWorkSettings } from '../../settings/persistence'
import { useSettingsStore } from '../../settings/settingsStore'
import { takeActivation, type Activation } from '../../session/activation'
import { createSavedAccount } from '../../session/flows'
import { pinEntered, type PinStep } from '../../session/pinChecks'
import { askWorkerName } from '../../session/requests'

const DEVICE_TYPE_ASKED_KEY = 'vn_device_type_asked'

function readFirstAccount(): boolean {
  try {
    return globalThis.localStorage.getItem(DEVICE_TYPE_ASKED_KEY) === null
  } catch {
    return false
  }
}

// The first account on this computer starts with the manual scanner mode.
async function settleFirstAccount(): Promise<void> {
  const settings = useSettingsStore()
  settings.applySettings({ work: { scannerMode: 'manual' } })
  try {
    globalThis.localStorage.setItem(DEVICE_TYPE_ASKED_KEY, '1')
  } catch {
    // Asked again on the next first account; harmless.
  }
  await saveWorkSettings().catch((e) => console.warn('[настройки] не сохранены:', e))
}

export function useCreatePinScreen() {
  const router = useRouter()
  const auth = useAuthStore()
  const activation = ref<Activation | null>(takeActivation())
  const firstAccount = readFirstAccount()
  const pin = ref('')
  const state = ref<PinStep>({ step: 'enter', first: '' })
  const error = ref<string | null>(null)

  onMounted(async () => {
    const given = activation.value
    if (!given?.deviceJwt) {
      void router.replace('/device-auth')
      return
    }
    auth.setDeviceJwt(given.deviceJwt)
    disconnectSocket()
    connectSocket()
    try {
      const name = await askWorkerName()
      if (name && activation.value) activation.value.userName = name
    } catch (e) {
      console.warn('[вход] имя сотрудника не получено:', e)
    }
  })

  async function create(chosen: string) {
    const given = activation.value
    if (!given) return
    createSavedAccount({
      pin: chosen,
      deviceJwt: given.deviceJwt,
      refreshToken: given.refreshToken,
      name: given.userName,
    })
    if (firstAccount) await settleFirstAccount()
    activation.value = null
    // The PIN of the activation is spent: the menu only once the account is on disk.
    await accountsKept()
    await router.replace('/menu')
  }

  watch(pin, (value) => {
    if (value.length > 0) error.value = null
    if (value.length < 6) return
    const outcome = pinEntered(state.value, value)
    pin.value = ''
    if (outcome.kind === 'done') {
      void create(outcome.pin)
      return
    }
    state.value = outcome.state
    if (outcome.kind === 'error') error.value = outcome.text
  })

  onBeforeUnmount(() => {
    activation.value = null
    pin.value = ''
  })

  return reactive({ pin, state, error })
}
