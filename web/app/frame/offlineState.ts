// A screen's offline flag: the page is offline, or the service has been out of
// reach for 2.5 s. The demo needs no network.
import { onScopeDispose, ref, watch, type Ref } from 'vue'
import { useSocketStore, isDemoMode } from '../realtime'

export const CONNECTION_GRACE_MS = 2500

export function useOfflineState(): { offline: Ref<boolean> } {
  const socket = useSocketStore()
  const networkOffline = ref(globalThis.navigator?.onLine === false)
  const connectionDown = ref(false)
  const offline = ref(false)
  let timer: ReturnType<typeof setTimeout> | null = null

  const update = () => {
    offline.value = (networkOffline.value && !isDemoMode()) || connectionDown.value
  }
  const stopTimer = () => {
    if (timer) clearTimeout(timer)
    timer = null
  }
  const follow = (reachable: boolean) => {
    stopTimer()
    if (reachable) {
      connectionDown.value = false
      update()
      return
    }
    timer = setTimeout(() => {
      timer = null
      connectionDown.value = true
      update()
    }, CONNECTION_GRACE_MS)
  }
  const goOnline = () => {
    networkOffline.value = false
    update()
  }
  const goOffline = () => {
    networkOffline.value = true
    update()
  }

  globalThis.addEventListener('online', goOnline)
  globalThis.addEventListener('offline', goOffline)
  const stopWatch = watch(() => socket.reachable, follow, { immediate: true })
  update()

  onScopeDispose(() => {
    stopWatch()
    stopTimer()
    globalThis.removeEventListener('online', goOnline)
    globalThis.removeEventListener('offline', goOffline)
  })
  return { offline }
}
