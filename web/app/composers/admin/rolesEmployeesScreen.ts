// The state of the screen that gives the account's people their roles: the
// list with the service's warning, the search, and one change at a time.
import { computed, reactive, ref } from 'vue'
import { settingsErrorText } from '../../admin/appSettings'
import { toggleRole } from '../../documents/controlSettings'
import { noCheckerWarning, searchRoleEmployees, type RoleEmployee } from '../../documents/employees'
import type { Role } from '../../documents/roles'
import { useRolesStore } from '../../documents/rolesStore'
import { keyedAction, screenAction } from '../shared/screenAction'

export function useRolesEmployeesScreen() {
  const store = useRolesStore()
  const employees = ref<RoleEmployee[]>([])
  const warning = ref('')
  // A list that did not come is told on the list's own line, with its retry.
  const list = screenAction(settingsErrorText)
  const query = ref('')
  // A row's roles on their way; a refusal is the list's second line.
  const saving = keyedAction<string>(settingsErrorText)

  const rows = computed(() => searchRoleEmployees(employees.value, query.value))
  const noChecker = computed(() => (list.busy || list.error ? '' : noCheckerWarning(employees.value)))

  async function load() {
    saving.error = ''
    await list.run(async () => {
      const answer = await store.loadEmployees()
      employees.value = answer.items
      warning.value = typeof answer.warning === 'string' ? answer.warning : ''
    })
  }

  async function toggle(employee: RoleEmployee, role: Role) {
    await saving.run(employee.id, async () => {
      const stored = await store.setEmployeeRoles(employee, toggleRole(employee.roles, role))
      employees.value = employees.value.map((e) => (e.id === employee.id ? { ...e, roles: stored } : e))
    })
  }

  return reactive({
    employees,
    warning,
    list,
    saving,
    query,
    rows,
    noChecker,
    load,
    toggle,
  })
}
