import { defineStore } from 'pinia'
import { ref } from 'vue'

/** Reactive mirror of the connection that the screens watch. */
export const useSocketStore = defineStore('socket', () => {
  const isConnected = ref(false)
  const isReconnecting = ref(false)

  function setConnected(value: boolean) {
    isConnected.value = value
    if (value) isReconnecting.value = false
  }

  function setReconnecting(value: boolean) {
    isReconnecting.value = value
  }

  return { isConnected, isReconnecting, setConnected, setReconnecting }
})
