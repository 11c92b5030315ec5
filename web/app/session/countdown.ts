// Whole seconds counting down to zero: a PIN locked after too many attempts,
// the wait before another SMS code may be asked for.
import { ref } from 'vue'

export function useCountdown(ended: () => void = () => {}) {
  const seconds = ref(0)
  let timer: ReturnType<typeof setInterval> | null = null

  function stop() {
    if (timer) clearInterval(timer)
    timer = null
  }

  function start(from: number) {
    stop()
    seconds.value = from
    timer = setInterval(() => {
      seconds.value = Math.max(0, seconds.value - 1)
      if (seconds.value === 0) {
        stop()
        ended()
      }
    }, 1000)
  }

  return { seconds, start, stop }
}
