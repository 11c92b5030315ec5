// Store "frame": what the root view shows around the routed screen.
import { defineStore } from 'pinia'
import { ref } from 'vue'

export const useFrameStore = defineStore('frame', () => {
  const ready = ref(false)
  const splashStatus = ref('Загрузка...')
  const navPending = ref(false)

  return { ready, splashStatus, navPending }
})
