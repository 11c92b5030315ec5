// The state of the screen that gives the account's people their roles: the
// list with the service's warning, the search, and one change at a time.
import { computed, reactive, ref } from 'vue'
import { settingsErrorText } from '../../admin/appSettings'
import { toggleRole } from '../../documents/controlSettings'
import { noCheckerWarning, searchRoleEmployees, type RoleEmployee } from '../../documents/employees'
import type { Role } from '../../documents/roles'
import { useRolesStore } from '../../documents/rolesStore'

export function useRolesEmployeesScreen() {
  const store = useRolesStore()
  const employees = ref<RoleEmployee[]>([])
  const warning = ref('')
  const error = ref('')
  const loading = ref(true)
  const failed = ref(false)
  const query = ref('')
  const savingId = ref<string | null>(null)

  const rows = computed(() => searchRoleEmployees(employees.value, query.value))
  const noChecker = computed(() => (loading.value || failed.value ? '' : noCheckerWarning(employees.value)))

  async function load() {
    error.value = ''
    loading.value = true
    failed.value = false
    try {
      const answer = await store.loadEmployees()
      employees.value = answer.items
      warning.value = typeof answer.warning === 'string' ? answer.warning : ''
    } catch (e) {
      failed.value = true
      error.value = settingsErrorText(e)
    } finally {
      loading.value = false
    }
  }

  async function toggle(employee: RoleEmployee, role: Role) {
    savingId.value = employee.id
    error.value = ''
    try {
      const stored = await store.setEmployeeRoles(employee, toggleRole(employee.roles, role))
      employees.value = employees.value.map((e) => (e.id === employee.id ? { ...e, roles: stored } : e))
    } catch (e) {
      error.value = settingsErrorText(e)
    } finally {
      savingId.value = null
    }
  }

  return reactive({
    employees,
    warning,
    error,
    loading,
    failed,
    query,
    savingId,
    rows,
    noChecker,
    load,
    toggle,
  })
}
