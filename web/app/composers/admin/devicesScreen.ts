// The state of the devices screen: the sessions with this visit's
// revocations, the two-press revocation, the employee picker and the
// issued code with its one-second clock.
import { computed, reactive, ref } from 'vue'
import { settingsErrorText } from '../../admin/appSettings'
import { keyedAction, screenAction } from '../shared/screenAction'
import {
  loadDeviceSessions,
  loadPinEmployees,
  revokeDeviceSession,
  issueDevicePin,
} from '../../devices/deviceRequests'
import type { DeviceSession, IssuedPin, PinEmployee } from '../../devices/deviceRows'
import { pinSecondsLeft, searchPinEmployees } from '../../devices/deviceTexts'

export type DevicesMode = 'list' | 'picker'

export function useDevicesScreen(clock: () => number = Date.now) {
  const sessions = ref<DeviceSession[]>([])
  const employees = ref<PinEmployee[]>([])
  const revoked = ref(new Set<string>())
  const confirming = ref<string | null>(null)
  const mode = ref<DevicesMode>('list')
  const search = ref('')
  // Held in memory only, for as long as the card is shown.
  const issued = ref<IssuedPin | null>(null)
  // The list's line tells a failed revocation too.
  const sessionsLoad = screenAction(settingsErrorText)
  // One revocation at a time; its refusal takes the list's error line.
  const revocation = keyedAction<string>((e) => {
    sessionsLoad.error = settingsErrorText(e)
    return ''
  })
  const employeesLoad = screenAction(settingsErrorText)
  const pinIssue = screenAction(settingsErrorText)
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
    await sessionsLoad.run(async () => {
      sessions.value = await loadDeviceSessions()
      revoked.value = new Set()
      confirming.value = null
    })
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
    if (revocation.busy) return
    await revocation.run(jti, async () => {
      await revokeDeviceSession(jti)
      revoked.value = new Set([...revoked.value, jti])
      confirming.value = null
    })
  }

  function openPicker(): void {
    issued.value = null
    pinIssue.error = ''
    search.value = ''
    mode.value = 'picker'
    void loadEmployees()
  }

  function closePicker(): void {
    mode.value = 'list'
  }

  async function issueFor(employeeId: string): Promise<void> {
    await pinIssue.run(async () => {
      issued.value = await issueDevicePin(employeeId, clock())
      now.value = clock()
      mode.value = 'list'
    })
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
    sessionsLoad,
    employeesLoad,
    pinIssue,
    sessions,
    employees,
    revoked,
    confirming,
    revocation,
    mode,
    search,
    issued,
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
