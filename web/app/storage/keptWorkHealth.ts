// Whether the worker's work can be kept on this computer: the durable copy
// answers every write, and a start that found the kept work unreadable says
// so once. The frame shows both to the worker.
import { reactive } from 'vue'

export const keptWorkHealth = reactive({
  /** The last durable write failed: what is done now is lost by a restart. */
  failing: false,
  /** At start the kept work (queue, progress, accounts) could not be read. */
  unreadable: false,
})

export function noteDurableWrite(ok: boolean): void {
  if (keptWorkHealth.failing === !ok) return
  keptWorkHealth.failing = !ok
  if (ok) console.log('[durable] работа снова сохраняется на устройстве')
}

export function noteKeptWorkUnreadable(): void {
  keptWorkHealth.unreadable = true
}

export function acknowledgeUnreadable(): void {
  keptWorkHealth.unreadable = false
}
