// Which role question the menu asks, if any.
import type { MenuRoles } from '../../app/frame/services'

export const ROLE_NAMES: Record<string, string> = { collector: 'Сборщик', checker: 'Контролер' }

export type PickerMode = 'select' | 'active' | 'switch'

export function roleName(role: string): string {
  return ROLE_NAMES[role] ?? role
}

/** The picker the menu opens by itself; the switch picker opens only on the role chip. */
export function automaticPicker(roles: MenuRoles): PickerMode | null {
  if (!roles.enabled) return null
  if (roles.roles.length === 0 && !roles.isAdmin) return 'select'
  if (roles.roles.length >= 2 && !roles.activeRole) return 'active'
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
