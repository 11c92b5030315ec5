// A copy button's feedback: "copied" for two seconds, or the failure text.
import { onUnmounted, ref } from 'vue'

const SHOWN_MS = 2000

export function useCopyFeedback(failureText: string) {
  const copied = ref(false)
  const failure = ref<string | null>(null)
  let timer: ReturnType<typeof setTimeout> | null = null

  async function copy(text: string): Promise<void> {
    failure.value = null
    try {
      await navigator.clipboard.writeText(text)
    } catch (e) {
      console.warn('[ЧЗ] буфер обмена недоступен:', e)
      failure.value = failureText
      return
    }
    copied.value = true
    if (timer) clearTimeout(timer)
    timer = setTimeout(() => (copied.value = false), SHOWN_MS)
  }

  onUnmounted(() => {
    if (timer) clearTimeout(timer)
  })

  return { copied, failure, copy }
}
