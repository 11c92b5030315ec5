// The quick sign-in screen's state: a saved account's PIN opens the menu, a
// wrong one is refused; both are reported to the service.
import { onMounted, reactive, ref, watch } from 'vue'
import { useRouter } from 'vue-router'
import { hasSavedAccounts } from '../../accounts/savedAccounts'
import { useAuthStore } from '../../auth/authStore'
import { vibrateError } from '../../sounds/haptics'
import { signInByPin } from '../../session/flows'
import { reportPinSignIn } from '../../session/requests'

export function useQuickLoginScreen() {
  const router = useRouter()
  const auth = useAuthStore()
  const accountsExist = ref(hasSavedAccounts())
  const pin = ref('')
  const error = ref<string | null>(null)

  onMounted(() => {
    if (auth.deviceJwt) void router.replace('/menu')
  })

  function signIn(entered: string) {
    if (!signInByPin(entered, () => reportPinSignIn(true))) {
      error.value = 'Неверный PIN-код'
      void vibrateError()
      reportPinSignIn(false)
      return
    }
    void router.replace({ path: '/menu', query: { welcome: '1' } })
  }

  watch(pin, (value) => {
    if (value.length > 0) error.value = null
    if (value.length < 6) return
    pin.value = ''
    signIn(value)
  })

  return reactive({
    accountsExist,
    pin,
    error,
    addEmployee: () => router.push({ path: '/device-auth', query: { addEmployee: '1' } }),
  })
}
