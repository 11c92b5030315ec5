// The phone activation's state: the number and its SMS code with the resend
// countdown, and for a number the service does not know yet the choice of an
// account of its own. Codes and tokens are forgotten as soon as they are spent.
import { computed, nextTick, onBeforeUnmount, reactive, ref, watch, type Ref } from 'vue'
import { clearAnonJwt } from '../../auth/anonToken'
import { isTimeout } from '../../realtime'
import type { Activation } from '../../session/activation'
import { useCountdown } from '../../session/countdown'
import { phoneFailure, sendButton } from '../../session/failures'
import {
  codeDigits,
  formatCode,
  formatPhone,
  isCodeValid,
  isMsTokenValid,
  normalisePhone,
} from '../../session/phoneInput'
import { connectPhoneAccount, requestPhoneCode, verifyPhoneCode } from '../../session/requests'
import { screenAction } from '../shared/screenAction'

export type PhoneStep = 'phone' | 'code' | 'choose' | 'employee' | 'moysklad'

export interface PhoneFormEvents {
  busy(busy: boolean): void
  finish(activation: Activation): void
}

const RESEND_SECONDS = 60

/** codeField: the SMS code's field, focused when the code is asked for. */
export function usePhoneFormScreen(
  online: () => boolean,
  events: PhoneFormEvents,
  codeField: Readonly<Ref<HTMLInputElement | null>>,
) {
  const step = ref<PhoneStep>('phone')
  const phone = ref('')
  const offer = ref(false)
  const privacy = ref(false)
  const codeLength = ref<number | null>(null)
  const code = ref('')
  const registrationToken = ref('')
  const msToken = ref('')
  const standaloneName = ref('')
  const resend = useCountdown()
  const resendSeconds = resend.seconds
  // The code's request and the sign-in run apart, so a code asked again while
  // one is checked goes out; the screen has one error line for both.
  const codeRequest = screenAction(failureText)
  const signIn = screenAction(failureText)
  const busy = computed(() => codeRequest.busy || signIn.busy)
  const notice = ref<string | null>(null)

  const shownPhone = computed(() => formatPhone(phone.value))
  const send = computed(() =>
    sendButton({
      sending: codeRequest.busy,
      resendSeconds: resendSeconds.value,
      phone: phone.value,
      offer: offer.value,
      privacy: privacy.value,
    }),
  )
  const codeValid = computed(() => isCodeValid(code.value, codeLength.value))
  const msTokenValid = computed(() => isMsTokenValid(msToken.value))

  watch(busy, (value) => events.busy(value))

  function failureText(e: unknown): string {
    const failure = phoneFailure(e)
    if (failure.resendSeconds !== undefined) resend.start(failure.resendSeconds)
    if (failure.backToPhone) changeNumber(true)
    return failure.text
  }

  async function toCodeStep() {
    step.value = 'code'
    code.value = ''
    resend.start(RESEND_SECONDS)
    await nextTick()
    codeField.value?.focus()
  }

  async function sendCode() {
    if (!send.value.enabled || !online()) return
    signIn.error = ''
    notice.value = null
    await codeRequest.run(async () => {
      try {
        codeLength.value = await requestPhoneCode(normalisePhone(phone.value))
      } catch (e) {
        if (!isTimeout(e)) throw e
        await toCodeStep()
        notice.value =
          'Не дождались подтверждения отправки. Если SMS придет — введите код. Если нет — отправьте код еще раз или войдите по пин-коду.'
        return
      }
      await toCodeStep()
    })
  }

  function onCodeInput(event: Event) {
    const field = event.target as HTMLInputElement
    const digits = codeDigits(field.value, codeLength.value)
    code.value = formatCode(digits)
    field.value = code.value
    if (codeLength.value && digits.length === codeLength.value) void verify()
  }

  async function verify() {
    if (!codeValid.value || busy.value || !online()) return
    codeRequest.error = ''
    await signIn.run(async () => {
      try {
        const verified = await verifyPhoneCode(
          normalisePhone(phone.value),
          codeDigits(code.value, codeLength.value),
        )
        if ('registrationToken' in verified) {
          registrationToken.value = verified.registrationToken
          code.value = ''
          step.value = 'choose'
        } else {
          finish(verified.activation)
        }
      } catch (e) {
        code.value = ''
        throw e
      }
    })
  }

  async function connectAccount(kind: 'moysklad' | 'standalone') {
    if (!online()) return
    codeRequest.error = ''
    await signIn.run(async () => {
      const activation = await connectPhoneAccount(
        registrationToken.value,
        kind === 'moysklad'
          ? { kind, msToken: msToken.value.trim() }
          : { kind, name: standaloneName.value.trim() },
      )
      finish(activation)
    })
  }

  function forgetSecrets() {
    code.value = ''
    msToken.value = ''
    standaloneName.value = ''
    registrationToken.value = ''
  }

  function finish(activation: Activation) {
    forgetSecrets()
    clearAnonJwt()
    events.finish(activation)
  }

  function changeNumber(keepError = false) {
    step.value = 'phone'
    forgetSecrets()
    notice.value = null
    if (keepError) return
    codeRequest.error = ''
    signIn.error = ''
  }

  onBeforeUnmount(() => {
    resend.stop()
    forgetSecrets()
  })

  return reactive({
    step,
    phone,
    offer,
    privacy,
    code,
    msToken,
    standaloneName,
    codeRequest,
    signIn,
    busy,
    notice,
    shownPhone,
    send,
    codeValid,
    msTokenValid,
    sendCode,
    onCodeInput,
    verify,
    connectAccount,
    changeNumber,
  })
}
