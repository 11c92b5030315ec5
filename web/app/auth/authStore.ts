// Store "auth": the device token of this page's connection and the signed-in worker.
import { defineStore } from 'pinia'
import { computed, ref } from 'vue'
import { collaborators } from './collaborators'

export interface WorkerSession {
  /** The saved account's id after a PIN sign-in. */
  workerId: string
  workerName: string
  /** Empty after a PIN sign-in. */
  token: string
}

export type AuthMode = 'permanent'

export const useAuthStore = defineStore('auth', () => {
  const deviceJwt = ref<string | null>(null)
  const workerSession = ref<WorkerSession | null>(null)
  const authMode = ref<AuthMode>('permanent')

  const isDeviceAuthorized = computed(() => !!deviceJwt.value)
  // In the permanent mode a worker always counts as signed in.
  const isWorkerAuthorized = computed(() => authMode.value === 'permanent' || workerSession.value !== null)

  function setDeviceJwt(token: string | null) {
    deviceJwt.value = token
  }

  function setWorkerSession(session: WorkerSession | null) {
    workerSession.value = session
  }

  function reset() {
    deviceJwt.value = null
    workerSession.value = null
    collaborators.resetRoles()
  }

  return {
    deviceJwt,
    workerSession,
    authMode,
    isDeviceAuthorized,
    isWorkerAuthorized,
    setDeviceJwt,
    setWorkerSession,
    reset,
  }
})
