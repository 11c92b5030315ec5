// Roles in a demo: the sample documents' stages, the worker's role state,
// the report options and the control settings that the roles switch sets.
import {
  defaultControlSettings,
  normaliseControlSettings,
  type ControlSettings,
} from '../documents/controlSettings'
import type { StockDocument } from '../documents/records'
import { isRole, readRoles, type Role, type RoleState } from '../documents/roles'
import { block, type SwitchRecord } from './switches'

export const DEMO_SELF_ID = 'demo-self'
const OTHER_COLLECTOR = { id: 'demo-other', name: 'Иванов Иван' }

export interface ReportOptions {
  workLog: boolean
  timesheet: boolean
}

export function defaultReportOptions(): ReportOptions {
  return { workLog: true, timesheet: true }
}

export function permissionsOf(role: Role | null): string[] {
  if (role === 'checker') return ['control', 'closeShort', 'editQuantity']
  if (role === 'collector') return ['collect', 'closeShort']
  return []
}

export function applyDemoStages(documents: StockDocument[]): void {
  for (const document of documents) {
    if (['demo-3', 'demo-3b', 'demo-2'].includes(document.id)) document.stage = 'new'
    if (document.id === 'demo-3c') {
      document.stage = 'collecting'
      document.collector = { ...OTHER_COLLECTOR }
      document.startedAt = '2026-10-09T07:42:00Z'
    }
    if (document.id === 'demo-1') {
      document.stage = 'collected'
      document.collector = { ...OTHER_COLLECTOR }
      document.collectedAt = '2026-10-09T08:10:00Z'
    }
  }
}

export function demoRoleState(rolesSwitch: SwitchRecord): RoleState {
  const roles = readRoles(rolesSwitch.roles)
  let activeRole: Role | null
  if (Object.hasOwn(rolesSwitch, 'activeRole'))
    activeRole = isRole(rolesSwitch.activeRole) ? rolesSwitch.activeRole : null
  else activeRole = roles[0] ?? 'collector'
  return {
    enabled: true,
    roles,
    activeRole,
    permissions: permissionsOf(activeRole),
    isAdmin: rolesSwitch.admin === true,
    selfId: DEMO_SELF_ID,
  }
}

export function demoReportOptions(rolesSwitch: SwitchRecord): ReportOptions {
  const reports = block(rolesSwitch, 'reports')
  return { workLog: reports.workLog !== false, timesheet: reports.timesheet !== false }
}

export function demoControlSettings(rolesSwitch: SwitchRecord): ControlSettings {
  return normaliseControlSettings({
    ...defaultControlSettings(),
    shortfallReasons: ['нет на складе', 'брак', 'пересорт', 'не нашёл', 'другое'],
    shortfallReasonRequired: true,
    requireStart: true,
    releaseOnExit: false,
    collectorCanRelease: true,
    checkerCanRelease: false,
    releaseReasonRequired: false,
    releaseReasons: [],
    requireBoxes: true,
    configured: true,
    ...block(rolesSwitch, 'settings'),
  })
}
