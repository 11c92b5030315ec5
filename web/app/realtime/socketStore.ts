import { defineStore } from 'pinia'
import { computed, ref } from 'vue'
import { answersLocally } from './localAnswering'

/** Reactive mirror of the connection that the screens watch. */
export const useSocketStore = defineStore('socket', () => {
  const isConnected = ref(false)
  const isReconnecting = ref(false)
  /** Tries that failed since a connection last stayed up. */
  const failedTries = ref(0)
  /** The service's answers can be had: over the connection, or from the page itself. */
  const reachable = computed(() => isConnected.value || answersLocally())

  function setConnected(value: boolean) {
    isConnected.value = value
    if (value) isReconnecting.value = false
  }

  function setReconnecting(value: boolean) {
    isReconnecting.value = value
  }

  function setFailedTries(value: number) {
    failedTries.value = value
  }

  return {
    isConnected,
    isReconnecting,
    failedTries,
    reachable,
    setConnected,
    setReconnecting,
    setFailedTries,
  }
})
