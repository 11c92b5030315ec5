// Employees as the roles screen lists them.
import { isRecord, own } from '../wire/fields'
import { boundedText } from '../wire/textBounds'
import { inCanonicalOrder, readRoles, rolesText, type Role } from './roles'

export interface RoleEmployee {
  id: string
  name: string
  phone: string
  roles: Role[]
}

export const NO_CHECKER_NOTE =
  'Пока не назначен ни один контролер — повторная проверка у сотрудников не включится'

export function readEmployees(items: unknown): RoleEmployee[] {
  if (!Array.isArray(items)) return []
  const employees: RoleEmployee[] = []
  for (const item of items) {
    if (!isRecord(item)) continue
    const id = own(item, 'id')
    if (typeof id !== 'string' || id === '') continue
    const name = own(item, 'name')
    const phone = own(item, 'phone')
    employees.push({
      id: boundedText(id, 'short'),
      name: typeof name === 'string' ? boundedText(name, 'name') : '',
      phone: typeof phone === 'string' ? boundedText(phone, 'short') : '',
      roles: readRoles(own(item, 'roles')),
    })
  }
  return employees
}

/** An employee known to the service only by phone. */
export function isPhoneOnly(employee: RoleEmployee): boolean {
  return employee.id.startsWith('phone:')
}

function shownPhone(phone: string): string {
  return '+' + phone.replace(/^\+/, '')
}

export function employeeDisplayName(employee: RoleEmployee): string {
  const name = employee.name.trim()
  if (name) return name
  return employee.phone ? shownPhone(employee.phone) : 'Без имени'
}

export function employeeRolesLine(employee: RoleEmployee): string {
  const roles = employee.roles.length === 0 ? 'роль не выбрана' : rolesText(inCanonicalOrder(employee.roles))
  if (employee.phone && employee.name.trim()) return `${shownPhone(employee.phone)} · ${roles}`
  return roles
}

export function searchRoleEmployees(employees: readonly RoleEmployee[], query: string): RoleEmployee[] {
  const q = query.trim().toLowerCase()
  if (!q) return [...employees]
  const digits = q.replace(/\D/g, '')
  return employees.filter(
    (e) => e.name.toLowerCase().includes(q) || (digits !== '' && e.phone.replace(/\D/g, '').includes(digits)),
  )
}

/** The note shown while nobody of the list checks; empty otherwise. */
export function noCheckerWarning(employees: readonly RoleEmployee[]): string {
  return employees.some((e) => e.roles.includes('checker')) ? '' : NO_CHECKER_NOTE
}
