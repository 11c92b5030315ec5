// The worker's role state as the service reports it, and the rules that
// follow from it. Without roles nothing here restricts anything.
import { isRecord, own } from '../wire/fields'
import { boundedString, boundedStrings } from '../wire/textBounds'
import { type DocumentStage, type StockDocument } from './records'

export type Role = 'collector' | 'checker'
/** Canonical order. */
export const ROLES: readonly Role[] = ['collector', 'checker']
export const ROLE_LABELS: Readonly<Record<Role, string>> = { collector: 'Сборщик', checker: 'Контролер' }

export interface RoleState {
  enabled: boolean
  roles: Role[]
  activeRole: Role | null
  permissions: string[]
  isAdmin: boolean
  selfId?: string
}

export function initialRoleState(): RoleState {
  return { enabled: false, roles: [], activeRole: null, permissions: [], isAdmin: false }
}

export function isRole(value: unknown): value is Role {
  return value === 'collector' || value === 'checker'
}

/** Roles only, first occurrence kept, in the order given. */
export function readRoles(value: unknown): Role[] {
  if (!Array.isArray(value)) return []
  const roles: Role[] = []
  for (const item of value) if (isRole(item) && !roles.includes(item)) roles.push(item)
  return roles
}

export function inCanonicalOrder(roles: readonly Role[]): Role[] {
  return ROLES.filter((r) => roles.includes(r))
}

/** The most permissions read: a handful are known, the rest are kept only to be compared. */
const PERMISSIONS_READ = 100

/** The permissions of an answer as codes; nothing when it holds no list. */
function permissionsOf(value: unknown): string[] | undefined {
  return Array.isArray(value) ? boundedStrings(value, 'short', PERMISSIONS_READ) : undefined
}

export function roleStateFromIdentification(answer: unknown): RoleState {
  if (!isRecord(answer)) return initialRoleState()
  const features = own(answer, 'features')
  const roles = readRoles(own(answer, 'roles'))
  const asked = own(answer, 'activeRole')
  let activeRole: Role | null = null
  if (isRole(asked) && (roles.length === 0 || roles.includes(asked))) activeRole = asked
  else if (roles.length === 1) activeRole = roles[0]!
  else if (roles.length === 0) activeRole = 'collector'
  const state: RoleState = {
    enabled: isRecord(features) && own(features, 'roles') === true,
    roles,
    activeRole,
    permissions: permissionsOf(own(answer, 'permissions')) ?? [],
    isAdmin: own(answer, 'role') === 'admin',
  }
  const selfId = own(answer, 'userId') ?? own(answer, 'uid')
  // Cut as a document's collector id is, so that the two still compare equal.
  if (typeof selfId === 'string' && selfId !== '') state.selfId = boundedString(selfId, 'short')
  return state
}

/** The role state after a roleSelect or roleSwitch answer. */
export function roleStateAfterAnswer(state: RoleState, answer: unknown): RoleState {
  const reply = isRecord(answer) ? answer : {}
  const listed = own(reply, 'roles')
  const roles = Array.isArray(listed) ? readRoles(listed) : state.roles
  const asked = own(reply, 'activeRole')
  const activeRole = isRole(asked) ? asked : roles.length === 1 ? roles[0]! : state.activeRole
  return {
    ...state,
    roles,
    activeRole,
    permissions: permissionsOf(own(reply, 'permissions')) ?? state.permissions,
  }
}

export function needsFirstRoleChoice(s: RoleState): boolean {
  return s.enabled && s.roles.length === 0 && !s.isAdmin
}

export function needsActiveRole(s: RoleState): boolean {
  return s.enabled && s.roles.length >= 2 && s.activeRole === null
}

export function canSwitchRole(s: RoleState): boolean {
  return s.enabled && s.roles.length >= 2
}

export function roleLabel(s: RoleState): string {
  return s.activeRole ? ROLE_LABELS[s.activeRole] : ''
}

export function rolesText(roles: readonly Role[]): string {
  if (roles.length === 0) return 'не выбрана'
  return roles.map((r) => ROLE_LABELS[r].toLowerCase()).join(' и ')
}

export function hasPermission(s: RoleState, permission: string): boolean {
  return s.enabled ? s.permissions.includes(permission) : permission === 'collect'
}

export function canCloseShort(s: RoleState): boolean {
  return (
    s.enabled &&
    (hasPermission(s, 'closeShort') || (s.activeRole === 'checker' && hasPermission(s, 'control')))
  )
}

export type WorkMode = 'check' | 'collect'

export function workMode(s: RoleState, document: Pick<StockDocument, 'stage'>): WorkMode {
  return s.enabled && s.activeRole === 'checker' && document.stage === 'collected' ? 'check' : 'collect'
}

/** The stage filter sent with a list request; none means every stage. */
export function listStages(s: RoleState): DocumentStage[] | undefined {
  if (!s.enabled || s.isAdmin || s.activeRole === null) return undefined
  return s.activeRole === 'checker' ? ['collected'] : ['new', 'collecting']
}
