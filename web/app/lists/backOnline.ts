// A list shown from its copy says so in its connection strip. When the
// connection comes back, the list is asked for once more, after a load still
// running has ended, so that the line lasts only as long as it is true.
import { watch } from 'vue'
import { useSocketStore } from '../realtime'

/** In a screen's setup: on every return of the connection, `reload` once when `stale` still holds. */
export function reloadWhenBack(given: {
  stale: () => boolean
  loading: () => boolean
  reload: () => void
}): void {
  const socket = useSocketStore()
  let owed = false
  watch(
    () => socket.isConnected,
    (connected, was) => {
      owed = connected && !was
    },
  )
  watch(
    () => socket.isConnected && !given.loading(),
    (settled) => {
      if (!settled || !owed) return
      owed = false
      if (given.stale()) given.reload()
    },
    { flush: 'post' },
  )
}
