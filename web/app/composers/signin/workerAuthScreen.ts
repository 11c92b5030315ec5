// The worker sign-in screen's state: a badge typed by the scanner into a
// hidden field or read by the camera, or a PIN on the keypad, checked by the
// service.
import { onBeforeUnmount, onMounted, reactive, ref, watch, type Ref } from 'vue'
import { useRouter } from 'vue-router'
import { useAuthStore } from '../../auth/authStore'
import { screenAction } from '../shared/screenAction'
import { signInWorker } from '../../session/requests'

const BADGE_SETTLE_MS = 150

/** badgeField: the hidden field the scanner types a badge into. */
export function useWorkerAuthScreen(badgeField: Readonly<Ref<HTMLInputElement | null>>) {
  const router = useRouter()
  const auth = useAuthStore()
  const tab = ref<'badge' | 'pin'>('badge')
  const pin = ref('')
  const signing = screenAction(() => 'Неверный код. Попробуйте еще раз.')
  const cameraOpen = ref(false)
  let badgeTimer: ReturnType<typeof setTimeout> | null = null

  async function submit(method: 'qr' | 'pin', code: string) {
    if (!code || signing.busy) return
    const signedIn = await signing.run(async () => {
      auth.setWorkerSession(await signInWorker(method, code))
      await router.replace('/menu')
    })
    if (!signedIn) pin.value = ''
  }

  function onBadgeEnter() {
    if (badgeTimer) clearTimeout(badgeTimer)
    badgeTimer = setTimeout(() => {
      const field = badgeField.value
      const code = field?.value.trim() ?? ''
      if (field) field.value = ''
      void submit('qr', code)
    }, BADGE_SETTLE_MS)
  }

  function onCameraScan(code: string) {
    cameraOpen.value = false
    void submit('pin', code.trim())
  }

  function closeCamera() {
    cameraOpen.value = false
    badgeField.value?.focus()
  }

  watch(pin, (value) => {
    if (value.length === 6) void submit('pin', value)
  })
  onMounted(() => badgeField.value?.focus())
  onBeforeUnmount(() => {
    if (badgeTimer) clearTimeout(badgeTimer)
    pin.value = ''
  })

  return reactive({
    signing,
    tab,
    pin,
    cameraOpen,
    onBadgeEnter,
    onCameraScan,
    closeCamera,
  })
}
