// The frame of the administration screens: the frame of the screen the route
// opened, and whether the signed-in worker is the account's administrator.
// The identification may arrive after the frame is shown (a reload on one of
// its routes); the frame follows it.
import { computed, reactive } from 'vue'
import { useRoute } from 'vue-router'
import { useRolesStore } from '../../documents/rolesStore'

export function useAdminPageScreen() {
  const route = useRoute()
  const roles = useRolesStore()
  return reactive({
    isAdmin: computed(() => roles.state.isAdmin),
    frame: computed(() => route.meta.adminFrame),
  })
}
