// Which role question the menu asks, if any.
import {
  isRole,
  needsActiveRole,
  needsFirstRoleChoice,
  ROLE_LABELS,
  type RoleState,
} from '../documents/roles'
import type { MenuRoles } from './services'

export type PickerMode = 'select' | 'active' | 'switch'

export function roleName(role: string): string {
  return isRole(role) ? ROLE_LABELS[role] : role
}

function asRoleState(roles: MenuRoles): RoleState {
  return {
    ...roles,
    roles: roles.roles.filter(isRole),
    activeRole: isRole(roles.activeRole) ? roles.activeRole : null,
    permissions: [],
  }
}

/** The picker the menu opens by itself; the switch picker opens only on the role chip. */
export function automaticPicker(roles: MenuRoles): PickerMode | null {
  const state = asRoleState(roles)
  if (needsFirstRoleChoice(state)) return 'select'
  if (needsActiveRole(state)) return 'active'
  return null
}

export interface PickerChoice {
  label: string
  /** The roles sent by a selection, or the one role of a switch. */
  roles: string[]
}

export function pickerChoices(mode: PickerMode, roles: MenuRoles): PickerChoice[] {
  if (mode === 'select') {
    return [
      { label: 'Я собираю', roles: ['collector'] },
      { label: 'Я проверяю', roles: ['checker'] },
      { label: 'И собираю, и проверяю', roles: ['collector', 'checker'] },
    ]
  }
  return roles.roles.map((role) => ({ label: roleName(role), roles: [role] }))
}
