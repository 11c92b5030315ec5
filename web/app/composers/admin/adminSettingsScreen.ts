// The administration menu: the links the signed-in worker is given, and
// opening one.
import { computed, reactive } from 'vue'
import { useRouter } from 'vue-router'
import { useRolesStore } from '../../documents/rolesStore'
import { adminLinks, type AdminLink } from '../../admin/adminLinks'

export function useAdminSettingsScreen() {
  const router = useRouter()
  const roles = useRolesStore()
  const links = computed(() => adminLinks(roles.state.isAdmin))

  function open(link: AdminLink) {
    void router.push(link.query ? { path: link.path, query: link.query } : link.path)
  }

  return reactive({ links, open })
}
