// The worker's roles and the account's control settings for this page, and
// the operations that change roles and document stages through the service.
import { isRecord, own } from '../wire/fields'
import { defineStore } from 'pinia'
import { ref } from 'vue'
import { completedIds } from './completedDocs'
import { command } from '../realtime'
import {
  controlSettingsToSend,
  defaultControlSettings,
  normaliseControlSettings,
  type ControlSettings,
} from './controlSettings'
import { useDocumentStore } from './documentStore'
import { readEmployees, type RoleEmployee } from './employees'
import { isStage, readPerson, type DocumentStage, type Person, type StockDocument } from './records'
import {
  initialRoleState,
  readRoles,
  roleStateAfterAnswer,
  roleStateFromIdentification,
  type Role,
  type RoleState,
} from './roles'
import { workStorage } from '../storage/workStorage'

export const ROLES_SETTINGS_KEY = 'vn_roles_settings'
export const RELEASE_REASON_MAX = 255

type DocumentChange = Partial<Pick<StockDocument, 'stage' | 'collector' | 'checker' | 'startedAt'>>

function cachedSettings(): ControlSettings | null {
  try {
    const stored: unknown = JSON.parse(workStorage().getItem(ROLES_SETTINGS_KEY) ?? 'null')
    return isRecord(stored) ? normaliseControlSettings({ ...defaultControlSettings(), ...stored }) : null
  } catch {
    return null
  }
}

/** Gives up the kept copy when the store is full: it only helps an offline start. */
export function dropRolesSettingsCopy(storage: Storage): boolean {
  const held = storage.getItem(ROLES_SETTINGS_KEY) !== null
  storage.removeItem(ROLES_SETTINGS_KEY)
  return held
}

function cacheSettings(settings: ControlSettings): void {
  try {
    workStorage().setItem(ROLES_SETTINGS_KEY, JSON.stringify(settings))
  } catch {
    // The cache only helps offline starts.
  }
}

export const useRolesStore = defineStore('roles', () => {
  const state = ref<RoleState>(initialRoleState())
  const settings = ref<ControlSettings>(defaultControlSettings())

  function applyIdentification(answer: unknown): RoleState {
    state.value = roleStateFromIdentification(answer)
    return state.value
  }

  function reset(): void {
    state.value = initialRoleState()
    settings.value = defaultControlSettings()
  }

  /** Applies a stage change to the listed document and to the open one when it is another object. */
  function changeDocument(documentId: string, change: DocumentChange): void {
    const store = useDocumentStore()
    const targets = store.documents.filter((d) => d.id === documentId)
    const open = store.currentDocument
    if (open && open.id === documentId && !targets.includes(open)) targets.push(open)
    for (const document of targets) {
      for (const key of Object.keys(change) as (keyof DocumentChange)[]) {
        if (change[key] === undefined) delete document[key]
        else Object.assign(document, { [key]: change[key] })
      }
    }
  }

  async function chooseRoles(roles: Role[]): Promise<void> {
    state.value = roleStateAfterAnswer(state.value, await command('roleSelect', { roles }))
  }

  async function switchRole(role: Role): Promise<void> {
    state.value = roleStateAfterAnswer(state.value, await command('roleSwitch', { role }))
  }

  async function startDocument(documentId: string, type: string): Promise<void> {
    const answer = await command('documentStart', { documentId, type })
    const stage = own(answer, 'stage')
    const change: DocumentChange = { stage: isStage(stage) ? stage : 'collecting' }
    const collector = readPerson(own(answer, 'collector'))
    if (collector) change.collector = collector
    const startedAt = own(answer, 'startedAt')
    if (typeof startedAt === 'string') change.startedAt = startedAt
    changeDocument(documentId, change)
  }

  async function releaseDocument(
    documentId: string,
    type: string,
    options: { reason?: string; auto?: boolean } = {},
  ): Promise<void> {
    const answer = await command('documentRelease', {
      documentId,
      type,
      reason: options.reason ? options.reason.slice(0, RELEASE_REASON_MAX) : undefined,
      auto: options.auto ? true : undefined,
    })
    const stage = own(answer, 'stage')
    changeDocument(documentId, {
      stage: isStage(stage) ? stage : 'new',
      collector: undefined,
      startedAt: undefined,
    })
  }

  /**
   * Leaving the workplace with releaseOnExit hands the document back, but
   * never one finished here: that would return finished work to the pool.
   */
  async function releaseOnLeave(document: StockDocument): Promise<void> {
    if (!state.value.enabled || !settings.value.releaseOnExit) return
    if (document.stage !== 'collecting' || document.status === 'completed' || completedIds().has(document.id))
      return
    if (!state.value.selfId || document.collector?.id !== state.value.selfId) return
    await releaseDocument(document.id, document.type, { auto: true })
  }

  function markStageAfterComplete(
    documentId: string,
    role: Role,
    stage?: DocumentStage,
    person?: Person,
  ): void {
    const change: DocumentChange = { stage: stage ?? (role === 'checker' ? 'checked' : 'collected') }
    if (person) change[role === 'checker' ? 'checker' : 'collector'] = person
    changeDocument(documentId, change)
  }

  async function loadRolesSettings(options: { strict?: boolean } = {}): Promise<ControlSettings> {
    try {
      const answer = await command('accountSettingsGet', { blocks: ['roles'] })
      settings.value = normaliseControlSettings(own(answer, 'roles'))
      cacheSettings(settings.value)
    } catch (e) {
      console.warn('[роли] настройки контроля не получены:', e)
      if (options.strict) throw e
      const cached = cachedSettings()
      if (cached) settings.value = cached
    }
    return settings.value
  }

  async function saveRolesSettings(next: ControlSettings): Promise<ControlSettings> {
    const answer = await command('accountSettingsSet', { roles: controlSettingsToSend(next) })
    settings.value = normaliseControlSettings(own(answer, 'roles'))
    cacheSettings(settings.value)
    return settings.value
  }

  async function loadEmployees(): Promise<{ items: RoleEmployee[]; warning: unknown }> {
    const answer = await command('employeeList')
    return { items: readEmployees(own(answer, 'items')), warning: own(answer, 'warning') }
  }

  async function setEmployeeRoles(employee: RoleEmployee, roles: Role[]): Promise<Role[]> {
    const who = employee.id.startsWith('phone:')
      ? { phone: employee.phone || employee.id.slice('phone:'.length) }
      : { employeeId: employee.id }
    const answer = await command('employeeRoleSet', { ...who, roles })
    return Array.isArray(own(answer, 'roles')) ? readRoles(own(answer, 'roles')) : roles
  }

  return {
    state,
    settings,
    applyIdentification,
    reset,
    chooseRoles,
    switchRole,
    startDocument,
    releaseDocument,
    markStageAfterComplete,
    releaseOnLeave,
    loadRolesSettings,
    saveRolesSettings,
    loadEmployees,
    setEmployeeRoles,
  }
})
