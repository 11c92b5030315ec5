// Which role question the menu asks, if any.
import {
  isRole,
  needsActiveRole,
  needsFirstRoleChoice,
  ROLE_LABELS,
  type Role,
  type RoleState,
} from '../documents/roles'

export type PickerMode = 'select' | 'active' | 'switch'

export function roleName(role: string): string {
  return isRole(role) ? ROLE_LABELS[role] : role
}

/** The picker the menu opens by itself; the switch picker opens only on the role chip. */
export function automaticPicker(roles: RoleState): PickerMode | null {
  if (needsFirstRoleChoice(roles)) return 'select'
  if (needsActiveRole(roles)) return 'active'
  return null
}

export interface PickerChoice {
  label: string
  /** The roles sent by a selection, or the one role of a switch. */
  roles: Role[]
}

export function pickerChoices(mode: PickerMode, roles: RoleState): PickerChoice[] {
  if (mode === 'select') {
    return [
      { label: 'Я собираю', roles: ['collector'] },
      { label: 'Я проверяю', roles: ['checker'] },
      { label: 'И собираю, и проверяю', roles: ['collector', 'checker'] },
    ]
  }
  return roles.roles.map((role) => ({ label: roleName(role), roles: [role] }))
}
