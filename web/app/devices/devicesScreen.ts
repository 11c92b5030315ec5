// The state of the devices screen: the sessions with this visit's
// revocations, the two-press revocation, the employee picker and the
// issued code with its one-second clock.
import { computed, reactive, ref } from 'vue'
import { settingsErrorText } from '../admin/appSettings'
import { screenAction } from '../widgets/screenAction'
import { loadDeviceSessions, loadPinEmployees, revokeDeviceSession, issueDevicePin } from './deviceRequests'
import type { DeviceSession, IssuedPin, PinEmployee } from './deviceRows'
import { pinSecondsLeft, searchPinEmployees } from './deviceTexts'

export type DevicesMode = 'list' | 'picker'

export function useDevicesScreen(clock: () => number = Date.now) {
  const sessions = ref<DeviceSession[]>([])
  const employees = ref<PinEmployee[]>([])
  const revoked = ref(new Set<string>())
  const loadingSessions = ref(false)
  const confirming = ref<string | null>(null)
  const revoking = ref<string | null>(null)
  const issuing = ref(false)
  const mode = ref<DevicesMode>('list')
  const search = ref('')
  // Held in memory only, for as long as the card is shown.
  const issued = ref<IssuedPin | null>(null)
  const listError = ref<string | null>(null)
  const employeesLoad = screenAction(settingsErrorText)
  const pinError = ref<string | null>(null)
  const now = ref(clock())
  let timer: ReturnType<typeof setInterval> | null = null

  const found = computed(() => searchPinEmployees(employees.value, search.value))

  function employeeName(id: string): string | null {
    return employees.value.find((e) => e.id === id)?.name || null
  }

  function start(): void {
    stop()
    timer = setInterval(() => (now.value = clock()), 1000)
  }

  function stop(): void {
    if (timer !== null) clearInterval(timer)
    timer = null
  }

  async function loadSessions(): Promise<void> {
    loadingSessions.value = true
    listError.value = null
    try {
      sessions.value = await loadDeviceSessions()
      revoked.value = new Set()
      confirming.value = null
    } catch (e) {
      listError.value = settingsErrorText(e)
    } finally {
      loadingSessions.value = false
    }
  }

  async function loadEmployees(): Promise<void> {
    await employeesLoad.run(async () => {
      employees.value = await loadPinEmployees()
    })
  }

  /** The first press asks for confirmation; the second sends the revocation. */
  async function pressRevoke(jti: string): Promise<void> {
    if (confirming.value !== jti) {
      confirming.value = jti
      return
    }
    if (revoking.value) return
    revoking.value = jti
    try {
      await revokeDeviceSession(jti)
      revoked.value = new Set([...revoked.value, jti])
      confirming.value = null
    } catch (e) {
      listError.value = settingsErrorText(e)
    } finally {
      revoking.value = null
    }
  }

  function openPicker(): void {
    issued.value = null
    pinError.value = null
    search.value = ''
    mode.value = 'picker'
    void loadEmployees()
  }

  function closePicker(): void {
    mode.value = 'list'
  }

  async function issueFor(employeeId: string): Promise<void> {
    if (issuing.value) return
    issuing.value = true
    pinError.value = null
    try {
      issued.value = await issueDevicePin(employeeId, clock())
      now.value = clock()
      mode.value = 'list'
    } catch (e) {
      pinError.value = settingsErrorText(e)
    } finally {
      issuing.value = false
    }
  }

  /** "Готово": the code is forgotten and the list shows the new device, if any. */
  function finishCard(): void {
    issued.value = null
    void loadSessions()
  }

  // The position titles a session without a name, so it follows the sorted order.
  const rows = computed(() =>
    sessions.value.map((session, index) => ({ jti: session.jti, session, position: index + 1 })),
  )
  const pinExpired = computed(() => (issued.value ? pinSecondsLeft(issued.value, now.value) === 0 : false))

  return reactive({
    sessions,
    employees,
    revoked,
    loadingSessions,
    loadingEmployees: computed(() => employeesLoad.busy),
    confirming,
    revoking,
    issuing,
    mode,
    search,
    issued,
    listError,
    employeesError: computed(() => employeesLoad.error),
    pinError,
    now,
    found,
    rows,
    pinExpired,
    employeeName,
    start,
    stop,
    loadSessions,
    loadEmployees,
    pressRevoke,
    openPicker,
    closePicker,
    issueFor,
    finishCard,
  })
}
