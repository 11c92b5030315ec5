// The state of the send-queue screen: the completions waiting to reach the
// service, following every change of the queue, sent at the worker's press,
// and taken out one by one or all at once after a question.
import { computed, onBeforeUnmount, onMounted, reactive, ref } from 'vue'
import { useRoute } from 'vue-router'
import { useOfflineState } from '../../frame/offlineState'
import { useSocketStore } from '../../realtime'
import { screenAction } from '../shared/screenAction'
import { flushSendQueue } from '../../queue/flush'
import {
  clearQueue,
  readQueue,
  removeFromQueue,
  subscribeQueue,
  type SendQueueEntry,
} from '../../queue/sendQueue'

export function useSendQueueScreen() {
  const route = useRoute()
  const socket = useSocketStore()
  const entries = ref<SendQueueEntry[]>(readQueue())
  // Each entry tells its own outcome in the list; why a press failed goes to the log.
  const sending = screenAction((e) => {
    console.warn('[sendQueue] отправка по кнопке:', e)
    return ''
  })
  const removing = ref<SendQueueEntry | null>(null)
  const clearing = ref(false)
  const offline = computed(() => !socket.reachable)
  const connection = useOfflineState()
  const fromSettings = computed(() => route.query.from === 'settings')
  let unsubscribe: (() => void) | null = null

  onMounted(() => {
    unsubscribe = subscribeQueue((next) => {
      entries.value = next
    })
  })
  onBeforeUnmount(() => unsubscribe?.())

  async function sendNow() {
    await sending.run(async () => {
      await flushSendQueue()
    })
    entries.value = readQueue()
  }

  async function confirmRemove() {
    const entry = removing.value
    removing.value = null
    if (entry) await removeFromQueue(entry.id)
  }

  async function confirmClear() {
    clearing.value = false
    await clearQueue()
  }

  return reactive({
    entries,
    sending,
    removing,
    clearing,
    offline,
    connectionOffline: connection.offline,
    fromSettings,
    sendNow,
    confirmRemove,
    confirmClear,
  })
}
