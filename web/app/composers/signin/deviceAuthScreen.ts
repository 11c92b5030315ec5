// The activation screen's state: the PIN tab with its countdown after too
// many attempts, a PIN given in the address, the demo, and the hand-over of
// a finished activation, by PIN or by phone, to PIN creation.
import { computed, onBeforeUnmount, onMounted, reactive, ref, watch } from 'vue'
import { useRoute, useRouter } from 'vue-router'
import { hasSavedAccounts } from '../../accounts/savedAccounts'
import { clearAnonJwt } from '../../auth/anonToken'
import { startDemo as beginDemo } from '../../demo/demoSession'
import { useSocketStore } from '../../realtime'
import { handOverActivation, type Activation } from '../../session/activation'
import { useCountdown } from '../../session/countdown'
import { pinFailure } from '../../session/failures'
import { PIN_DIGITS, PIN_SHOWN_LENGTH, maskPinInput, pinDigits } from '../../session/pinInput'
import { activateByPin } from '../../session/requests'
import { screenAction } from '../shared/screenAction'

export function useDeviceAuthScreen() {
  const route = useRoute()
  const router = useRouter()
  const socket = useSocketStore()

  const tab = ref<'pin' | 'phone'>('pin')
  const signing = screenAction(failureText)
  // The phone form tells while its own steps run: the tabs stay as they are meanwhile.
  const phoneBusy = ref(false)
  const busy = computed(() => signing.busy || phoneBusy.value)
  const pin = ref('')
  const lock = useCountdown(() => (signing.error = ''))
  const lockSeconds = lock.seconds
  const lockTotal = ref(0)

  const addEmployee = computed(() => route.query.addEmployee === '1')
  // An activation code is spent by the service's first answer: it is sent only
  // over a connection whose answers this page reads.
  const online = computed(() => socket.isConnected)
  const locked = computed(() => lockSeconds.value > 0)
  const canSubmitPin = computed(
    () => pin.value.length === PIN_SHOWN_LENGTH && !locked.value && !busy.value && online.value,
  )
  const lockRing = computed(() => (lockTotal.value ? (lockSeconds.value / lockTotal.value) * 100 : 0))

  function startLock(seconds: number) {
    lockTotal.value = seconds
    lock.start(seconds)
  }

  function onPinInput(event: Event) {
    const field = event.target as HTMLInputElement
    const deletion = (event as InputEvent).inputType?.startsWith('delete') ?? false
    pin.value = maskPinInput(field.value, deletion)
    field.value = pin.value
  }

  async function submitPin() {
    if (!canSubmitPin.value || pinDigits(pin.value).length !== PIN_DIGITS) return
    await signing.run(async () => {
      const activation = await activateByPin(pin.value)
      clearAnonJwt()
      finish(activation)
    })
  }

  /** A lock is told by its countdown, not by a line. */
  function failureText(e: unknown): string {
    const failure = pinFailure(e)
    if (failure.kind === 'text') return failure.text
    startLock(failure.seconds)
    return ''
  }

  function finish(activation: Activation) {
    handOverActivation(activation)
    void router.push('/create-pin')
  }

  async function startDemo() {
    await beginDemo()
    await router.push('/menu')
  }

  function submitWhenOnline() {
    if (online.value) return void submitPin()
    const stop = watch(online, (up) => {
      if (!up) return
      stop()
      void submitPin()
    })
  }

  onMounted(() => {
    const autoPin = typeof route.query.autoPin === 'string' ? route.query.autoPin : ''
    if (!autoPin && !addEmployee.value && hasSavedAccounts()) {
      void router.replace('/quick-login')
      return
    }
    if (autoPin) {
      tab.value = 'pin'
      pin.value = maskPinInput(autoPin, false)
      submitWhenOnline()
    }
  })
  onBeforeUnmount(() => {
    lock.stop()
    pin.value = ''
  })

  return reactive({
    tab,
    signing,
    phoneBusy,
    busy,
    pin,
    lockSeconds,
    lockRing,
    addEmployee,
    online,
    locked,
    canSubmitPin,
    onPinInput,
    submitPin,
    finish,
    startDemo,
    backToAccounts: () => router.push('/quick-login'),
    openContact: () => router.push('/contact'),
  })
}
